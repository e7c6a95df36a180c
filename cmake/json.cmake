# Native JSON project: writer and reader.
list(APPEND QUILLMAR_MODEL_SOURCES
    src/qt6/quillmar/model/FileReplacer.h
    src/qt6/quillmar/model/FileReplacer.cpp
    src/qt6/quillmar/model/JsonDiagrams.h
    src/qt6/quillmar/model/JsonDiagrams.cpp
    src/qt6/quillmar/model/JsonExporter.h
    src/qt6/quillmar/model/JsonExporter.cpp
    src/qt6/quillmar/model/JsonImporter.h
    src/qt6/quillmar/model/JsonImporter.cpp
    src/qt6/quillmar/model/JsonTextWriter.h
    src/qt6/quillmar/model/JsonTextWriter.cpp
)

quillmar_test(tst_jsonexporter SOURCES tests/model/tst_jsonexporter.cpp LIBS quillmar_model)
# Byte for byte what QJsonDocument writes.
quillmar_test(tst_jsontextwriter SOURCES tests/model/tst_jsontextwriter.cpp LIBS quillmar_model)
quillmar_test(tst_jsonimporter SOURCES tests/model/tst_jsonimporter.cpp LIBS quillmar_model)
# The whole-file replacement behind every written file.
quillmar_test(tst_filereplacer SOURCES tests/model/tst_filereplacer.cpp LIBS quillmar_model)
