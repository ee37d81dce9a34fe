corvanta_test(viewers_test SOURCES viewers_test.cpp LIBS corvanta_app_test_support)
corvanta_test(details_test SOURCES details_test.cpp LIBS corvanta_app_test_support)
corvanta_test(add_pictures_test SOURCES add_pictures_test.cpp LIBS corvanta_app_test_support)
corvanta_test(rename_remove_test SOURCES rename_remove_test.cpp LIBS corvanta_app_test_support)
corvanta_test(categories_test SOURCES categories_test.cpp LIBS corvanta_app_test_support)
corvanta_test(look_test SOURCES look_test.cpp LIBS corvanta_look)
corvanta_test(resources_test SOURCES resources_test.cpp LIBS corvanta_resources)
corvanta_test(commands_test SOURCES commands_test.cpp LIBS corvanta_app_test_support)
corvanta_test(maintenance_test SOURCES maintenance_test.cpp LIBS corvanta_app_test_support)
# Compaction; its kill test runs compaction_child, which kills itself at a chosen point.
add_executable(compaction_child compaction_child.cpp)
target_link_libraries(compaction_child PRIVATE corvanta_db)
corvanta_test(compaction_test SOURCES compaction_test.cpp LIBS corvanta_app_test_support)
target_compile_definitions(compaction_test PRIVATE COMPACTION_CHILD="$<TARGET_FILE:compaction_child>")
add_dependencies(compaction_test compaction_child)
# The kill test of the compaction window runs maintenance_child: the controller on a folder, killed
# while the window shows.
add_executable(maintenance_child maintenance_child.cpp)
target_link_libraries(maintenance_child PRIVATE corvanta_app_test_support)
target_compile_definitions(maintenance_test PRIVATE MAINTENANCE_CHILD="$<TARGET_FILE:maintenance_child>")
add_dependencies(maintenance_test maintenance_child)
corvanta_test(hardening_test SOURCES hardening_test.cpp LIBS corvanta_app_test_support)
corvanta_test(export_test SOURCES export_test.cpp LIBS corvanta_app_test_support)
corvanta_test(external_viewers_test SOURCES external_viewers_test.cpp LIBS corvanta_app_test_support)
# The program folder, the command line, scripts/run's first start; they run the built programs.
corvanta_test(program_folder_test SOURCES program_folder_test.cpp LIBS corvanta_app_test_support)
target_compile_definitions(program_folder_test PRIVATE CORVANTA_PATH="$<TARGET_FILE:corvanta>"
                           NEWDB_PATH="$<TARGET_FILE:corvanta-newdb>" CHECK_PATH="$<TARGET_FILE:corvanta-check>"
                           SOURCE_DIR="${CMAKE_SOURCE_DIR}" BUILD_DIR="${CMAKE_BINARY_DIR}"
                           CORVANTA_TEST_VERSION="${PROJECT_VERSION}")
add_dependencies(program_folder_test corvanta corvanta-newdb corvanta-check)
# What cmake --install puts in place: programs, menu entry and icons.
add_test(NAME installed_tree COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSOURCE=${CMAKE_SOURCE_DIR}
         -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/installed_tree -DVERSION=${PROJECT_VERSION}
         -DLIBDIR=${CMAKE_INSTALL_LIBDIR} -DDECODER_FROM_PROGRAM=${CORVANTA_DECODER_FROM_PROGRAM}
         -P ${CMAKE_CURRENT_SOURCE_DIR}/check_install.cmake)
set_tests_properties(installed_tree PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED: desktop-file-validate")
corvanta_test(drop_test SOURCES drop_test.cpp LIBS corvanta_app_test_support)
# The kill test of dropped files runs drop_child: the controller on a folder, killed in the middle of
# the import.
add_executable(drop_child drop_child.cpp)
target_link_libraries(drop_child PRIVATE corvanta_app_test_support)
target_compile_definitions(drop_test PRIVATE DROP_CHILD="$<TARGET_FILE:drop_child>")
add_dependencies(drop_test drop_child)
corvanta_test(window_test SOURCES window_test.cpp LIBS corvanta_app_test_support)
corvanta_test(stepping_test SOURCES stepping_test.cpp LIBS corvanta_app_test_support)
corvanta_test(thumbnail_store_test SOURCES thumbnail_store_test.cpp LIBS corvanta_app_test_support)
target_compile_definitions(thumbnail_store_test PRIVATE FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
# The end of a session: session_end_child is the program run as its binary runs it, ended by the
# signals the test sends; the program binary itself is ended the same way.
add_executable(session_end_child session_end_child.cpp)
target_link_libraries(session_end_child PRIVATE corvanta_app_test_support)
corvanta_test(session_end_test SOURCES session_end_test.cpp LIBS corvanta_app_test_support)
target_compile_definitions(session_end_test PRIVATE SESSION_END_CHILD="$<TARGET_FILE:session_end_child>"
                           CORVANTA_PATH="$<TARGET_FILE:corvanta>")
add_dependencies(session_end_test session_end_child corvanta)
# The main window on a real X server (xvfb-run starts a private one), which the offscreen platform
# cannot stand for: the browser pane's native surface.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
add_executable(window_x11_test window_x11_test.cpp)
target_link_libraries(window_x11_test PRIVATE corvanta_app_test_support PkgConfig::XCB)
add_test(NAME window_x11_test COMMAND xvfb-run --auto-servernum "--server-args=-screen 0 1280x1024x24"
         $<TARGET_FILE:window_x11_test>)
set_tests_properties(window_x11_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb" TIMEOUT 900)
# The Debian package cpack makes: its fields, dependencies and files, unpacked into a scratch root.
add_test(NAME debian_package COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DSOURCE=${CMAKE_SOURCE_DIR}
         -DWORK=${CMAKE_CURRENT_BINARY_DIR}/debian_package -DVERSION=${PROJECT_VERSION}
         -P ${CMAKE_CURRENT_SOURCE_DIR}/check_debian_package.cmake)
# The collection key, its key file and the move of older collections; key_child dies at a chosen
# point of a move or of writing the settings file.
add_executable(key_child key_child.cpp)
target_link_libraries(key_child PRIVATE corvanta_db)
corvanta_test(keys_test SOURCES keys_test.cpp LIBS corvanta_app_test_support)
target_compile_definitions(keys_test PRIVATE KEY_CHILD="$<TARGET_FILE:key_child>"
                           FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
add_dependencies(keys_test key_child)
corvanta_test(owner_password_test SOURCES owner_password_test.cpp LIBS corvanta_app_test_support)
target_compile_definitions(owner_password_test PRIVATE FIXTURES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
# corvanta-key and corvanta-check on protected collections, and the recovery key in the sqlcipher tool.
corvanta_test(key_tools_test SOURCES key_tools_test.cpp LIBS corvanta_app_test_support)
target_compile_definitions(key_tools_test PRIVATE KEY_PATH="$<TARGET_FILE:corvanta-key>"
                           CHECK_PATH="$<TARGET_FILE:corvanta-check>" SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(key_tools_test corvanta-key corvanta-check)
# Pictures through the program's routes: the hostile table, the large legitimate pictures, Escape.
corvanta_test(decoding_test SOURCES decoding_test.cpp LIBS corvanta_app_test_support)
target_compile_definitions(decoding_test PRIVATE DECODER_DOUBLE="$<TARGET_FILE:corvanta-decoder-double>")
add_dependencies(decoding_test corvanta-decoder-double)
# Photographs as phones, cameras and scanners write them, through the windows.
corvanta_test(photo_formats_test SOURCES photo_formats_test.cpp LIBS corvanta_app_test_support)
