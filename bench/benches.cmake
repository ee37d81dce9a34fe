# One line per benchmark binary.
corvanta_bench(bench_browse SOURCES bench_browse.cpp LIBS corvanta_app_test_support)
corvanta_bench(bench_foundation SOURCES bench_foundation.cpp LIBS corvanta_app_test_support)
corvanta_bench(bench_thumbnails SOURCES bench_thumbnails.cpp LIBS corvanta_app_test_support)
corvanta_bench(bench_details SOURCES bench_details.cpp LIBS corvanta_app_test_support)
corvanta_bench(bench_add SOURCES bench_add.cpp LIBS corvanta_app_test_support)
corvanta_bench(bench_refusals SOURCES bench_refusals.cpp LIBS corvanta_imaging corvanta_test_support)
corvanta_bench(bench_compact SOURCES bench_compact.cpp)
