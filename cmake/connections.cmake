# Class diagram connections with their orthogonal routing, and diagram annotations, of the
# package block diagram (DiagramSceneConnections.cpp is listed with the scene core).
list(APPEND QUILLMAR_VIEW_SOURCES
    src/qt6/quillmar/view/DiagramSceneRouting.cpp)

quillmar_test(tst_connections SOURCES tests/view/tst_connections.cpp LIBS quillmar_view)
# Dependency, generalisation and containment lines of a project in Rhapsody's file layout,
# requirement boxes at their ends.
quillmar_test(tst_relationlines SOURCES tests/view/tst_relationlines.cpp tests/view/ScenePicture.h
    LIBS quillmar_view quillmar_import)
# Block and use case diagrams at the file's sizes: copies of one element, lines along a tall
# block, arrowheads at line ends, an actor with a line.
quillmar_test(tst_boxdiagrams SOURCES tests/view/tst_boxdiagrams.cpp tests/GeometrySupport.h tests/view/ScenePicture.h
    LIBS quillmar_view quillmar_import)
