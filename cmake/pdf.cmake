# The PDF domain model document and the window's document export commands.
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets Network)

list(APPEND QUILLMAR_EXPORT_SOURCES
    src/qt6/quillmar/export/PdfModelExporter.h
    src/qt6/quillmar/export/PdfModelExporter.cpp)
list(APPEND QUILLMAR_EXPORT_LIBS Qt6::Gui Qt6::Widgets)

list(APPEND QUILLMAR_UI_SOURCES
    src/qt6/quillmar/ui/MainWindowDocuments.cpp)

quillmar_test(tst_pdfmodelexporter
    SOURCES tests/export/tst_pdfmodelexporter.cpp tests/export/PdfText.h tests/agent/AiTestSupport.h
    LIBS quillmar_export quillmar_import quillmar_fakes)

quillmar_test(tst_documentcommands
    SOURCES tests/ui/tst_documentcommands.cpp tests/ui/WindowFixtures.h tests/export/PdfText.h tests/widgets/ScriptedDialogs.h
        tests/agent/AiTestSupport.h
    LIBS quillmar_ui quillmar_fakes)
