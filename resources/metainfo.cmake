# corvanta_write_metainfo(TEMPLATE OUTPUT SCREENSHOT_URL): the AppStream metadata from its template,
# naming the main window's screenshot when its web address is known (AppStream takes no other kind).
function(corvanta_write_metainfo template output screenshotUrl)
  set(CORVANTA_SCREENSHOTS "")
  if(screenshotUrl)
    set(CORVANTA_SCREENSHOTS "  <screenshots>
    <screenshot type=\"default\">
      <caption>The main window at its wide width</caption>
      <image>${screenshotUrl}</image>
    </screenshot>
  </screenshots>
")
  endif()
  configure_file("${template}" "${output}" @ONLY)
endfunction()
