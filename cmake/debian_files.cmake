# Run by CPack in its staging folder before the Debian package is made: adds
# what a Debian package carries beyond the installed tree (the copyright file
# and the changelog in /usr/share/doc/vennark) and compresses the manual page,
# all with gzip -9n, as Debian's own tools do. A plain cmake --install is left
# as it is.
set(stage ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${stage}/share/doc/vennark)
file(MAKE_DIRECTORY ${doc})
file(COPY_FILE ${CPACK_VENNARK_DEBIAN_DIR}/copyright ${doc}/copyright)
# A native package: its changelog is changelog.gz.
configure_file(${CPACK_VENNARK_DEBIAN_DIR}/changelog.in ${doc}/changelog @ONLY)
foreach(file ${doc}/changelog ${stage}/share/man/man6/vennark.6)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip -9n ${file} failed")
  endif()
endforeach()
file(CHMOD ${doc}/copyright ${doc}/changelog.gz ${stage}/share/man/man6/vennark.6.gz
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
