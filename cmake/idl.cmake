# IDL exporter: one OMG IDL 4.2 / DDS-XTypes file per exportable package.
list(APPEND QUILLMAR_ANALYSIS_SOURCES
    src/qt6/quillmar/model/IdlExporter.h
    src/qt6/quillmar/model/IdlExporter.cpp)

quillmar_test(tst_idlexporter
    SOURCES tests/model/tst_idlexporter.cpp
    LIBS quillmar_analysis)

# Every exported file must compile with the Cyclone DDS IDL compiler; with the project
# loader at hand the example project is compiled too.
quillmar_test(tst_idlexporter_idlc
    SOURCES tests/model/tst_idlexporter_idlc.cpp
    LIBS quillmar_analysis)
list(FIND QUILLMAR_IMPORT_SOURCES src/qt6/quillmar/parser/ProjectLoader.cpp _quillmar_idl_loader)
if(NOT _quillmar_idl_loader EQUAL -1)
    target_link_libraries(tst_idlexporter_idlc PRIVATE quillmar_import)
    target_compile_definitions(tst_idlexporter_idlc PRIVATE QUILLMAR_WITH_LOADER)
endif()
