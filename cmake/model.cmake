# Model library: element classes, GUID index, diagram position cache.
list(APPEND QUILLMAR_MODEL_SOURCES
    src/qt6/quillmar/model/RhapsodyElement.h
    src/qt6/quillmar/model/RhapsodyElement.cpp
    src/qt6/quillmar/model/RhapsodyType.h
    src/qt6/quillmar/model/RhapsodyType.cpp
    src/qt6/quillmar/model/RhapsodyEnumLiteral.h
    src/qt6/quillmar/model/TypeReference.h
    src/qt6/quillmar/model/TypeReference.cpp
    src/qt6/quillmar/model/IdlBasicTypes.h
    src/qt6/quillmar/model/IdlBasicTypes.cpp
    src/qt6/quillmar/model/LogName.h
    src/qt6/quillmar/model/LogName.cpp
    src/qt6/quillmar/model/RhapsodyAttribute.h
    src/qt6/quillmar/model/RhapsodyAttribute.cpp
    src/qt6/quillmar/model/RhapsodyClass.h
    src/qt6/quillmar/model/RhapsodyClass.cpp
    src/qt6/quillmar/model/RhapsodyDiagram.h
    src/qt6/quillmar/model/RhapsodyDiagram.cpp
    src/qt6/quillmar/model/FormatFonts.h
    src/qt6/quillmar/model/FormatFonts.cpp
    src/qt6/quillmar/model/FontCascade.h
    src/qt6/quillmar/model/FontCascade.cpp
    src/qt6/quillmar/model/DiagramGeometry.h
    src/qt6/quillmar/model/DiagramGeometry.cpp
    src/qt6/quillmar/model/RhapsodyStereotype.h
    src/qt6/quillmar/model/RhapsodyStereotype.cpp
    src/qt6/quillmar/model/RhapsodyUseCase.h
    src/qt6/quillmar/model/RhapsodyUseCase.cpp
    src/qt6/quillmar/model/RhapsodyActor.h
    src/qt6/quillmar/model/RhapsodyState.h
    src/qt6/quillmar/model/RhapsodyState.cpp
    src/qt6/quillmar/model/RhapsodyTransition.h
    src/qt6/quillmar/model/RhapsodyStatechart.h
    src/qt6/quillmar/model/RhapsodyInteraction.h
    src/qt6/quillmar/model/RhapsodyInteraction.cpp
    src/qt6/quillmar/model/RhapsodyLifeline.h
    src/qt6/quillmar/model/RhapsodyMessage.h
    src/qt6/quillmar/model/RhapsodySubsystem.h
    src/qt6/quillmar/model/RhapsodySubsystem.cpp
    src/qt6/quillmar/model/RhapsodyProject.h
    src/qt6/quillmar/model/RhapsodyProject.cpp
    src/qt6/quillmar/model/VirtualFolder.h
    src/qt6/quillmar/model/VirtualFolder.cpp
    src/qt6/quillmar/model/DiagramPositionCache.h
    src/qt6/quillmar/model/DiagramPositionCache.cpp
    src/qt6/quillmar/parser/GuidIndex.h
    src/qt6/quillmar/parser/GuidIndex.cpp
)

quillmar_test(tst_rhapsodyelement SOURCES tests/model/tst_rhapsodyelement.cpp LIBS quillmar_model)
quillmar_test(tst_guidindex SOURCES tests/model/tst_guidindex.cpp LIBS quillmar_model)
quillmar_test(tst_rhapsodytype SOURCES tests/model/tst_rhapsodytype.cpp tests/ScalingSupport.h LIBS quillmar_model)
quillmar_test(tst_rhapsodyclass SOURCES tests/model/tst_rhapsodyclass.cpp LIBS quillmar_model)
quillmar_test(tst_rhapsodydiagram SOURCES tests/model/tst_rhapsodydiagram.cpp LIBS quillmar_model)
# Fonts of file-drawn texts: the cascade of Format settings and their JSON keys.
quillmar_test(tst_fontcascade SOURCES tests/model/tst_fontcascade.cpp LIBS quillmar_model)
# Places of a diagram's graphics composed from the file's transforms.
quillmar_test(tst_diagramgeometry SOURCES tests/model/tst_diagramgeometry.cpp tests/GeometrySupport.h LIBS quillmar_model)
quillmar_test(tst_behaviour SOURCES tests/model/tst_behaviour.cpp LIBS quillmar_model)
quillmar_test(tst_rhapsodyproject SOURCES tests/model/tst_rhapsodyproject.cpp LIBS quillmar_model)
quillmar_test(tst_virtualfolder SOURCES tests/model/tst_virtualfolder.cpp LIBS quillmar_model)
