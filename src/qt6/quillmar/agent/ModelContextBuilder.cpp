/*
 * Writes parts of the model as markdown text. The build methods are the entry points: they set
 * elementCount to zero, return an empty string for a null argument, and put a heading before the
 * content. The domain and element contexts descend through formatElementTree, which takes the text
 * of one element from formatElement, calls itself for the children, and stops at maxDepth or
 * maxElements. The project and block contexts write their lists directly and only count. Pattern
 * sections need a detector set in patternDetector, which is used here but not deleted.
 */
#include "agent/ModelContextBuilder.h"

#include "model/LdmPatternDetector.h"

#include <QMap>

namespace quillmar {

namespace {

const QString lf = QStringLiteral("\n");

// A multiplicity worth showing: "1" is the default and says nothing.
bool showsMultiplicity(const QString &multiplicity)
{
    // An unset multiplicity is hidden as well, so "" and "1" give no brackets while "0..1" and "*"
    // do.
    return !multiplicity.isEmpty() && multiplicity != QLatin1String("1");
}

QString oneLine(QString text)
{
    // The parameter is a copy, so the caller's text stays as it is. A line feed left in would end
    // a table row early.
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

} // namespace

ModelContextBuilder::ModelContextBuilder() = default;

QString ModelContextBuilder::descriptionText(const RhapsodyElement::Ptr &element) const
{
    // The limit applies to the plain text, not to the stored description, so markup does not use
    // up the allowance.
    return truncate(element->plainDescription());
}

bool ModelContextBuilder::writesStereotypes(const RhapsodyElement::Ptr &element) const
{
    return includeStereotypes && !element->stereotypes.isEmpty();
}

// Tests the stored text, so a description of markup only still gets its (empty) line.
bool ModelContextBuilder::writesDescription(const RhapsodyElement::Ptr &element) const
{
    return includeDescriptions && !element->description.isEmpty();
}

QString ModelContextBuilder::patternLines(const QString &guid, bool withRelated) const
{
    QString text;
    // Asks the detector for what it has on this guid and does not call analyzeProject.
    // patternDetector is used unchecked, so callers test it first.
    for (const LdmPatternInstance &instance : patternDetector->patternsForElement(guid)) {
        text += QStringLiteral("- **") + instance.name + QStringLiteral("**: ") + instance.description + lf;
        if (withRelated && !instance.elementNames.isEmpty())
            text += QStringLiteral("  - Related: ") + instance.elementNames.join(QStringLiteral(", ")) + lf;
    }
    return text;
}

QString ModelContextBuilder::buildProjectContext(const RhapsodyProject::Ptr &project)
{
    elementCount = 0;
    if (!project)
        return QString();
    QString text = QStringLiteral("# Project Overview\n\n");
    text += QStringLiteral("**Project:** ") + project->name + lf;
    if (writesDescription(project))
        text += QStringLiteral("**Description:** ") + descriptionText(project) + lf;
    text += QStringLiteral("\n## Domains\n\n");

    for (const RhapsodyElement::Ptr &child : project->children) {
        // Only direct children that are packages get a section. Packages nested in them are not
        // visited, since the inner loop keeps blocks alone.
        const auto package = std::dynamic_pointer_cast<RhapsodySubsystem>(child);
        if (!package)
            continue;
        text += QStringLiteral("### ") + package->name;
        if (writesStereotypes(package))
            text += QLatin1Char(' ') + formatStereotypes(package->stereotypes);
        text += lf;
        if (writesDescription(package))
            text += descriptionText(package) + lf;
        int blocks = 0;
        for (const RhapsodyElement::Ptr &element : package->children) {
            // The counter rises only for a written block, so children of other kinds do not use up
            // the ten places.
            if (blocks == 10)
                break;
            const auto block = std::dynamic_pointer_cast<RhapsodyClass>(element);
            if (!block)
                continue;
            text += QStringLiteral("- ") + block->name;
            if (writesStereotypes(block))
                text += QLatin1Char(' ') + formatStereotypes(block->stereotypes);
            text += lf;
            ++blocks;
            ++elementCount;
        }
        if (package->children.size() > 10)
            text += QStringLiteral("- ... and %1 more\n").arg(package->children.size() - 10);
        text += lf;
        ++elementCount;
    }

    if (includeLdmPatterns && patternDetector) {
        // This analyses the main window's shared detector again. The project described here is
        // the current project, so the results stay those the property panel and the overviews
        // already show.
        patternDetector->analyzeProject(project);
        const QList<LdmPatternInstance> &instances = patternDetector->patterns;
        if (!instances.isEmpty()) {
            text += QStringLiteral("## LDM Pattern Summary\n\n");
            QMap<int, int> counts; // by type value, so the lines come in a fixed order
            // A type not yet in the map starts at zero: instances of types 2, 0 and 2 give {0: 1,
            // 2: 2}, hence two lines, type 0 first.
            for (const LdmPatternInstance &instance : instances)
                ++counts[int(instance.type)];
            for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
                text += QStringLiteral("- **%1**: %2 instances\n")
                            .arg(LdmPatternDetector::patternTypeName(LdmPatternType(it.key())))
                            .arg(it.value());
            text += lf;
        }
    }
    return text;
}

QString ModelContextBuilder::buildDomainContext(const RhapsodySubsystem::Ptr &subsystem)
{
    // Reset here because formatElementTree adds to the count and stops at maxElements; a count
    // left from an earlier call would cut this text short.
    elementCount = 0;
    if (!subsystem)
        return QString();
    QString text = QStringLiteral("# Domain: ") + subsystem->name + QStringLiteral("\n\n");
    text += QStringLiteral("**Path:** ") + elementPath(subsystem) + lf;
    if (writesStereotypes(subsystem))
        text += QStringLiteral("**Stereotypes:** ") + formatStereotypes(subsystem->stereotypes) + lf;
    if (writesDescription(subsystem))
        text += QStringLiteral("**Description:** ") + descriptionText(subsystem) + lf;
    text += lf;

    if (includeDependencies && !subsystem->dependencies.isEmpty()) {
        text += QStringLiteral("## Dependencies\n\n");
        for (const RhapsodySubsystem::DependencyInfo &dependency : subsystem->dependencies) {
            text += QStringLiteral("- ") + dependency.targetName;
            if (!dependency.stereotype.isEmpty())
                text += QStringLiteral(" <<") + dependency.stereotype + QStringLiteral(">>");
            text += lf;
        }
        text += lf;
    }

    text += QStringLiteral("## Blocks\n\n");
    const QList<RhapsodyElement::Ptr> &children = subsystem->children;
    // Indexed so that the rest can be counted: if the limit is reached before index 4 of 7
    // children, the note says 3 more. That number covers direct children only, and a limit reached
    // inside the last child leaves no note.
    for (int i = 0; i < children.size(); ++i) {
        if (elementCount >= maxElements) {
            text += QStringLiteral("... (truncated, %1 more elements)\n").arg(children.size() - i);
            break;
        }
        text += formatElementTree(children.at(i), 0);
    }
    return text;
}

QString ModelContextBuilder::buildBlockContext(const RhapsodyClass::Ptr &block)
{
    elementCount = 0;
    if (!block)
        return QString();
    QString text = QStringLiteral("# Block: ") + block->name + QStringLiteral("\n\n");
    text += QStringLiteral("**Path:** ") + elementPath(block) + lf;
    text += QStringLiteral("**Type:** ") + elementTypeToString(block->elementType) + lf;
    if (writesStereotypes(block))
        text += QStringLiteral("**Stereotypes:** ") + formatStereotypes(block->stereotypes) + lf;
    if (writesDescription(block))
        text += QStringLiteral("**Description:** ") + descriptionText(block) + lf;
    text += lf;

    if (includeAttributes && !block->attributes.isEmpty()) {
        text += QStringLiteral("## Attributes\n\n"
                               "| Name | Type | Multiplicity | Description |\n"
                               "|------|------|--------------|-------------|\n");
        // The table shows the multiplicity as stored, "1" included, unlike the list in
        // formatElement. The description must be on one line to stay within its row.
        for (const RhapsodyAttribute::Ptr &attribute : block->attributes) {
            text += QStringLiteral("| ") + attribute->name + QStringLiteral(" | ") + attribute->type.name
                    + QStringLiteral(" | ") + attribute->multiplicity + QStringLiteral(" | ")
                    + oneLine(descriptionText(attribute)) + QStringLiteral(" |\n");
            ++elementCount;
        }
        text += lf;
    }

    if (includeLdmPatterns && patternDetector) {
        const QString lines = patternLines(block->guid, true);
        if (!lines.isEmpty())
            text += QStringLiteral("## LDM Patterns\n\n") + lines + lf;
    }
    return text;
}

QString ModelContextBuilder::buildElementContext(const RhapsodyElement::Ptr &element)
{
    elementCount = 0;
    if (!element)
        return QString();
    QString text = QStringLiteral("# Model Element Context\n\n");
    text += QStringLiteral("**Path:** ") + elementPath(element) + QStringLiteral("\n\n");
    text += formatElementTree(element, 0);
    if (includeLdmPatterns && patternDetector && element->elementType == ElementType::Block) {
        const QString lines = patternLines(element->guid, false);
        if (!lines.isEmpty())
            text += QStringLiteral("\n## LDM Patterns Detected\n\n") + lines;
    }
    return text;
}

QString ModelContextBuilder::formatElementTree(const RhapsodyElement::Ptr &element, int depth)
{
    // Depth is inclusive: with maxDepth 3 the levels 0 to 3 are written and level 4 is not. The
    // count is shared by the whole walk, so the first branches can use it up and later siblings
    // then return nothing. A direct call goes on from the count left by the previous one.
    if (!element || depth > maxDepth || elementCount >= maxElements)
        return QString();
    ++elementCount;
    QString text = formatElement(element, depth);
    for (const RhapsodyElement::Ptr &child : element->children)
        text += formatElementTree(child, depth + 1);
    return text;
}

QString ModelContextBuilder::formatElement(const RhapsodyElement::Ptr &element, int depth) const
{
    if (!element)
        return QString();
    const QString in = indent(depth);
    QString text;
    switch (element->elementType) {
    case ElementType::Block: {
        text += in + QStringLiteral("### ") + element->name;
        if (writesStereotypes(element))
            text += QLatin1Char(' ') + formatStereotypes(element->stereotypes);
        text += lf;
        if (writesDescription(element))
            text += in + descriptionText(element) + lf;
        // The type tag and the C++ class are tested apart: an element tagged Block that is no
        // RhapsodyClass keeps its heading and loses only the attribute list.
        const auto block = std::dynamic_pointer_cast<RhapsodyClass>(element);
        if (block && includeAttributes && !block->attributes.isEmpty()) {
            text += in + QStringLiteral("**Attributes:**\n");
            for (const RhapsodyAttribute::Ptr &attribute : block->attributes) {
                text += in + QStringLiteral("- ") + attribute->name + QStringLiteral(": ") + attribute->type.name;
                if (showsMultiplicity(attribute->multiplicity))
                    text += QStringLiteral(" [") + attribute->multiplicity + QLatin1Char(']');
                text += lf;
            }
        }
        text += lf;
        break;
    }
    case ElementType::Attribute:
        if (const auto attribute = std::dynamic_pointer_cast<RhapsodyAttribute>(element))
            text += in + QStringLiteral("- ") + attribute->name + QStringLiteral(": ") + attribute->type.name + lf;
        break;
    case ElementType::Package:
        text += in + QStringLiteral("## ") + element->name;
        if (writesStereotypes(element))
            text += QLatin1Char(' ') + formatStereotypes(element->stereotypes);
        text += lf;
        if (writesDescription(element))
            text += in + descriptionText(element) + lf;
        text += lf;
        break;
    default:
        text += in + QStringLiteral("- ") + element->name + QStringLiteral(" (")
                + elementTypeToString(element->elementType) + QStringLiteral(")\n");
        break;
    }
    return text;
}

QString ModelContextBuilder::formatAttribute(const RhapsodyAttribute::Ptr &attribute, int depth) const
{
    if (!attribute)
        return QString();
    QString text = indent(depth) + QStringLiteral("- **") + attribute->name + QStringLiteral("**: ")
                   + attribute->type.name;
    if (showsMultiplicity(attribute->multiplicity))
        text += QStringLiteral(" [") + attribute->multiplicity + QLatin1Char(']');
    // Line feeds in the description become spaces, so the attribute stays one list item, closed by
    // the single line feed added at the end.
    if (writesDescription(attribute))
        text += QStringLiteral(" - ") + oneLine(descriptionText(attribute));
    return text + lf;
}

QString ModelContextBuilder::elementPath(const RhapsodyElement::Ptr &element)
{
    if (!element)
        return QString();
    QStringList names{element->name};
    // parent is a weak link: lock gives an empty pointer at the root, or when the parent no longer
    // exists, and the walk ends there. Prepending puts the outermost name first, as in "Project >
    // Package > Block".
    for (RhapsodyElement::Ptr up = element->parent.lock(); up; up = up->parent.lock())
        names.prepend(up->name);
    return names.join(QStringLiteral(" > "));
}

QString ModelContextBuilder::formatStereotypes(const QStringList &stereotypes)
{
    if (stereotypes.isEmpty())
        return QString();
    return QStringLiteral("\u00AB") + stereotypes.join(QStringLiteral(", ")) + QStringLiteral("\u00BB");
}

QString ModelContextBuilder::truncate(const QString &text) const
{
    // The dots count towards the limit: with 500, a text of 501 becomes 497 characters plus three
    // dots, and one of 500 stays whole. qMax matters for limits under 3, because left with a
    // negative length returns the whole text; such limits give the dots alone.
    if (text.size() <= maxDescriptionLength)
        return text;
    return text.left(qMax(0, maxDescriptionLength - 3)) + QStringLiteral("...");
}

QString ModelContextBuilder::indent(int depth)
{
    // Two spaces per level, so depth 2 gives four; a negative depth counts as 0.
    return QString(qMax(0, depth) * 2, QLatin1Char(' '));
}

int ModelContextBuilder::estimateTokens(const QString &text)
{
    // A rough guess of four characters to a token, rounded down: 10 characters give 2, and fewer
    // than 4 give 0.
    return int(text.size() / 4);
}

} // namespace quillmar
