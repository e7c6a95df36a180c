#pragma once

#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyElement.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"

#include <QString>
#include <QStringList>

namespace quillmar {

class LdmPatternDetector;

// Describes a part of the model as markdown for the assistant: the project, one package, one
// block or any element with its subtree, cut by depth, element count and description length.
class ModelContextBuilder
{
public:
    ModelContextBuilder();

    QString buildProjectContext(const RhapsodyProject::Ptr &project);
    QString buildDomainContext(const RhapsodySubsystem::Ptr &subsystem);
    QString buildBlockContext(const RhapsodyClass::Ptr &block);
    QString buildElementContext(const RhapsodyElement::Ptr &element);

    QString formatElementTree(const RhapsodyElement::Ptr &element, int depth);
    QString formatElement(const RhapsodyElement::Ptr &element, int depth) const;
    QString formatAttribute(const RhapsodyAttribute::Ptr &attribute, int depth) const;

    static QString elementPath(const RhapsodyElement::Ptr &element);
    static QString formatStereotypes(const QStringList &stereotypes);
    QString truncate(const QString &text) const;
    static QString indent(int depth);
    static int estimateTokens(const QString &text);

    bool includeAttributes = true;
    bool includeStereotypes = true;
    bool includeDescriptions = true;
    bool includeDependencies = true;
    bool includeLdmPatterns = true;
    int maxDepth = 3;
    int maxElements = 100;
    int maxDescriptionLength = 500;
    LdmPatternDetector *patternDetector = nullptr;
    int elementCount = 0;

private:
    QString descriptionText(const RhapsodyElement::Ptr &element) const;
    bool writesStereotypes(const RhapsodyElement::Ptr &element) const;
    bool writesDescription(const RhapsodyElement::Ptr &element) const;
    // One line per pattern of the element, with its related elements when asked.
    QString patternLines(const QString &guid, bool withRelated) const;
};

} // namespace quillmar
