# Rhapsody import: project loader, its tests, the bad-input corpus and the end-to-end test.
list(APPEND QUILLMAR_IMPORT_SOURCES
    src/qt6/quillmar/parser/ProjectLoader.h
    src/qt6/quillmar/parser/ProjectLoader.cpp)

quillmar_test(tst_projectloader SOURCES tests/parser/tst_projectloader.cpp LIBS quillmar_import)

# Load the example project, write it as JSON and read it back; needs the JSON writer and reader.
list(FIND QUILLMAR_MODEL_SOURCES src/qt6/quillmar/model/JsonExporter.cpp _quillmar_json_writer)
list(FIND QUILLMAR_MODEL_SOURCES src/qt6/quillmar/model/JsonImporter.cpp _quillmar_json_reader)
if(NOT _quillmar_json_writer EQUAL -1 AND NOT _quillmar_json_reader EQUAL -1
   AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/tst_e2e_roundtrip.cpp)
    quillmar_test(tst_e2e_roundtrip SOURCES tests/e2e/tst_e2e_roundtrip.cpp LIBS quillmar_import)
endif()
