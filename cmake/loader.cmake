# Rhapsody import: project loader, its tests, the bad-input corpus and the end-to-end test.
list(APPEND QUILLMAR_IMPORT_SOURCES
    src/qt6/quillmar/parser/ProjectLoader.h
    src/qt6/quillmar/parser/ProjectLoader.cpp)

quillmar_test(tst_projectloader SOURCES tests/parser/tst_projectloader.cpp LIBS quillmar_import)

# Load the example project, write it as JSON and read it back.
quillmar_test(tst_e2e_roundtrip SOURCES tests/e2e/tst_e2e_roundtrip.cpp LIBS quillmar_import quillmar_analysis)
target_compile_definitions(tst_e2e_roundtrip PRIVATE QUILLMAR_PROGRAM="$<TARGET_FILE:quillmar>")
add_dependencies(tst_e2e_roundtrip quillmar)

# The GUID pre-scan from bytes against the token scan: edge cases and whole loads.
quillmar_test(tst_guidprescan SOURCES tests/parser/tst_guidprescan.cpp LIBS quillmar_import quillmar_analysis)

# Package files read on several threads against one thread: the same load, every time.
quillmar_test(tst_parallelload SOURCES tests/parser/tst_parallelload.cpp LIBS quillmar_import quillmar_analysis)

# Shapes of real projects: code pages, in-place types, operations, send actions, unit files,
# local profiles, stub names in another case, and their headless export through idlc.
quillmar_test(tst_importshapes SOURCES tests/parser/tst_importshapes.cpp LIBS quillmar_import quillmar_analysis)
target_compile_definitions(tst_importshapes PRIVATE QUILLMAR_PROGRAM="$<TARGET_FILE:quillmar>")
add_dependencies(tst_importshapes quillmar)

# Fonts of the texts a file draws, from the Format settings of graphic, diagram, packages and
# project, and through a JSON save and open.
quillmar_test(tst_importfonts SOURCES tests/parser/tst_importfonts.cpp LIBS quillmar_import)
