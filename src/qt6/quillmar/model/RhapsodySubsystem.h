/*
 * Declares the package element with one list for each kind of content, plus the settings and
 * comment texts read for it. The lists hold shared pointers, except for the dependencies, which
 * are stored by value. Content normally enters through the add methods, which refuse null pointers
 * and keep the parent link of owned kinds in step; the find methods then search the same lists.
 */
#pragma once

#include "model/RhapsodyClass.h"
#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyElement.h"
#include "model/RhapsodyInteraction.h"
#include "model/RhapsodyState.h"
#include "model/RhapsodyType.h"
#include "model/RhapsodyUseCase.h"

#include <QHash>

namespace quillmar {

enum class PartOfModelKind : qint32 {
    Unspecified = 0,
    Explicit = 1,
    ReferenceUnit = 2
};

// A package (domain). The add operations of owned kinds also make the package their parent.
class RhapsodySubsystem : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodySubsystem>;

    // Names both ends by GUID instead of by pointer, so a dependency can be recorded before its
    // target is loaded and does not keep it alive.
    struct DependencyInfo
    {
        QString guid;
        QString sourceGuid;
        QString targetGuid;
        QString targetName;
        QString stereotype;
    };

    RhapsodySubsystem();

    // Text that matches no kind, also empty text, gives Unspecified.
    void setPartOfModelKindFromString(const QString &text);

    void addClass(const RhapsodyClass::Ptr &element);
    void addType(const RhapsodyType::Ptr &element);
    void addSubsystem(const RhapsodySubsystem::Ptr &element);
    void addUseCase(const RhapsodyUseCase::Ptr &element);
    void addActor(const RhapsodyActor::Ptr &element);
    void addState(const RhapsodyState::Ptr &element);
    void addInteraction(const RhapsodyInteraction::Ptr &element);
    // This method and the three after it only append to their lists; they set no parent.
    void addTransition(const RhapsodyTransition::Ptr &element);
    void addStatechart(const RhapsodyStatechart::Ptr &element);
    void addDiagram(const RhapsodyDiagram::Ptr &diagram);
    void addDependency(const DependencyInfo &dependency);

    // Direct lists only; nested packages are not searched.
    RhapsodyClass::Ptr findClass(const QString &name) const;
    RhapsodyType::Ptr findType(const QString &name) const;
    // Null when nothing matches, so the result must be checked before use. The same holds for the
    // other find methods.
    RhapsodySubsystem::Ptr findSubsystem(const QString &name) const;
    RhapsodyUseCase::Ptr findUseCase(const QString &name) const;
    RhapsodyActor::Ptr findActor(const QString &name) const;
    RhapsodyState::Ptr findState(const QString &name) const;
    RhapsodyInteraction::Ptr findInteraction(const QString &name) const;

    QString iconName() const override;
    QString toString() const override;

    QString persistAs;
    PartOfModelKind partOfModelKind = PartOfModelKind::Unspecified;
    // Appending to this list directly skips both the null check and the parent link that addClass
    // takes care of; the other lists of owned kinds work alike.
    QList<RhapsodyClass::Ptr> classes;
    QList<RhapsodyType::Ptr> types;
    QList<RhapsodySubsystem::Ptr> subsystems;
    QList<DependencyInfo> dependencies;
    QList<RhapsodyDiagram::Ptr> diagrams;
    QList<RhapsodyUseCase::Ptr> useCases;
    QList<RhapsodyActor::Ptr> actors;
    QList<RhapsodyState::Ptr> states;
    QList<RhapsodyTransition::Ptr> transitions;
    QList<RhapsodyStatechart::Ptr> statecharts;
    QList<RhapsodyInteraction::Ptr> interactions;
    // Comment and constraint texts of the package file, by id.
    QHash<QString, QString> comments;
    // The package's Format font settings, for the graphics of the diagrams below it.
    FormatFonts formatFonts;
};

} // namespace quillmar
