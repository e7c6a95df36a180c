# Rhapsody import: XML parser for project and package files.
list(APPEND QUILLMAR_IMPORT_SOURCES
    src/qt6/quillmar/parser/RhapsodyXmlParser.h
    src/qt6/quillmar/parser/RhapsodyXmlParser.cpp
    src/qt6/quillmar/parser/RhapsodyReaderFrame.h
    src/qt6/quillmar/parser/RhapsodyXmlParserReaders.cpp
    src/qt6/quillmar/parser/RhapsodyXmlParserGraphics.cpp
    src/qt6/quillmar/parser/RhapsodyXmlParserResolve.cpp
    src/qt6/quillmar/parser/RhapsodyXmlParserPackageFile.cpp
    src/qt6/quillmar/parser/GuidByteScanner.h
    src/qt6/quillmar/parser/GuidByteScanner.cpp
    src/qt6/quillmar/parser/PackageReadLog.h
    src/qt6/quillmar/parser/PackageReadLog.cpp
    src/qt6/quillmar/parser/OrderedFileQueue.h)

quillmar_test(tst_rhapsodyxmlparser
    SOURCES tests/parser/tst_rhapsodyxmlparser.cpp
    LIBS quillmar_import)

quillmar_test(tst_rhapsodyxmlparsergraphics
    SOURCES tests/parser/tst_rhapsodyxmlparsergraphics.cpp
    LIBS quillmar_import)
