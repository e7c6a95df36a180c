# Class diagram connections with their orthogonal routing, and diagram annotations, of the
# package block diagram (DiagramSceneConnections.cpp is listed with the scene core).
list(APPEND QUILLMAR_VIEW_SOURCES
    src/qt6/quillmar/view/DiagramSceneRouting.cpp)

quillmar_test(tst_connections SOURCES tests/view/tst_connections.cpp LIBS quillmar_view)
