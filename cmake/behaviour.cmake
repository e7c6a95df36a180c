# Behaviour diagrams: use cases, state machines and sequence diagrams with their items, and
# the free-standing association item.
list(APPEND QUILLMAR_VIEW_SOURCES
    src/qt6/quillmar/view/PackageItem.h
    src/qt6/quillmar/view/PackageItem.cpp
    src/qt6/quillmar/view/UseCaseItem.h
    src/qt6/quillmar/view/UseCaseItem.cpp
    src/qt6/quillmar/view/ActorItem.h
    src/qt6/quillmar/view/ActorItem.cpp
    src/qt6/quillmar/view/StateItem.h
    src/qt6/quillmar/view/StateItem.cpp
    src/qt6/quillmar/view/TransitionItem.h
    src/qt6/quillmar/view/TransitionItem.cpp
    src/qt6/quillmar/view/LifelineItem.h
    src/qt6/quillmar/view/LifelineItem.cpp
    src/qt6/quillmar/view/MessageItem.h
    src/qt6/quillmar/view/MessageItem.cpp
    src/qt6/quillmar/view/AssociationItem.h
    src/qt6/quillmar/view/AssociationItem.cpp
    src/qt6/quillmar/view/DiagramSceneLookup.h
    src/qt6/quillmar/view/DrawnOutline.h
    src/qt6/quillmar/view/DrawnOutline.cpp
    src/qt6/quillmar/view/DiagramSceneUseCases.cpp
    src/qt6/quillmar/view/DiagramSceneDrawnLines.cpp
    src/qt6/quillmar/view/DiagramSceneStates.cpp
    src/qt6/quillmar/view/DiagramSceneSequence.cpp)

quillmar_test(tst_behaviouritems SOURCES tests/view/tst_behaviouritems.cpp LIBS quillmar_view)
quillmar_test(tst_usecasediagram SOURCES tests/view/tst_usecasediagram.cpp LIBS quillmar_view)
quillmar_test(tst_statediagram SOURCES tests/view/tst_statediagram.cpp LIBS quillmar_view quillmar_import)
quillmar_test(tst_statechartplaces SOURCES tests/view/tst_statechartplaces.cpp tests/view/ScenePicture.h
    LIBS quillmar_view quillmar_import)
quillmar_test(tst_linesfollow SOURCES tests/view/tst_linesfollow.cpp tests/view/ScenePicture.h
    LIBS quillmar_view quillmar_import)
quillmar_test(tst_sequencediagram SOURCES tests/view/tst_sequencediagram.cpp LIBS quillmar_view quillmar_import)
quillmar_test(tst_realprojectview SOURCES tests/view/tst_realprojectview.cpp tests/view/ScenePicture.h
    LIBS quillmar_view quillmar_import)
