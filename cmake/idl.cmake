# IDL exporter: one OMG IDL 4.2 / DDS-XTypes file per exportable package.
list(APPEND QUILLMAR_ANALYSIS_SOURCES
    src/qt6/quillmar/model/IdlExporter.h
    src/qt6/quillmar/model/IdlExporter.cpp)

quillmar_test(tst_idlexporter
    SOURCES tests/model/tst_idlexporter.cpp
    LIBS quillmar_analysis)

# Every exported file, of the fixture and of the example project, must compile with the
# Cyclone DDS IDL compiler.
quillmar_test(tst_idlexporter_idlc
    SOURCES tests/model/tst_idlexporter_idlc.cpp
    LIBS quillmar_analysis quillmar_import)

# The JSON road: a Rhapsody project and the same project saved as JSON export the same IDL
# (runs quillmar on both).
quillmar_test(tst_json_road
    SOURCES tests/e2e/tst_json_road.cpp
    LIBS quillmar_view quillmar_analysis quillmar_import)
target_compile_definitions(tst_json_road PRIVATE QUILLMAR_PROGRAM="$<TARGET_FILE:quillmar>")
add_dependencies(tst_json_road quillmar)
