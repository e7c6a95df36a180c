/*
 * Fonts are given out in two passes over the project's packages. applyToProject first notes by
 * bare id which classes are blocks, then walks the packages again with a growing chain of
 * FormatFonts levels and hands their diagrams to apply. For a graphic that has formatFonts, apply
 * lists the levels that set anything, lets metaclassOf choose the name to look under, and calls
 * effectiveFont once per text. Levels are passed as pointers into the project, its packages and
 * diagrams, so those objects must stay in place until the run ends.
 */
#include "model/FontCascade.h"

#include "model/FormatFonts.h"
#include "model/RhapsodyProject.h"

#include <QSet>
#include <QVarLengthArray>

namespace quillmar {
namespace FontCascade {

namespace {

const QString kBlock = QStringLiteral("Block");
const QString kClass = QStringLiteral("Class");
// Left null, which equals the empty text that FormatFonts::add files a setting under when its
// property name has no '@'.
const QString kMainText;
const QString kName = QStringLiteral("@Child.NameCompartment@Name");
const QString kStereotype = QStringLiteral("@Child.NameCompartment@Stereotype");
const QString kCompartment = QStringLiteral("@Child.AttributeListCompartment");
const QString kLabelName = QStringLiteral("@Label.Name");
const QString kMessageName = QStringLiteral("@Label.Msc_Message_Name");
const QString kLabelStereotype = QStringLiteral("@Label.Stereotype");
const QString kSourceRole = QStringLiteral("@Label.Source_Role");
const QString kTargetRole = QStringLiteral("@Label.Target_Role");
const QString kSourceMultiplicity = QStringLiteral("@Label.Source_Multiplicity");
const QString kTargetMultiplicity = QStringLiteral("@Label.Target_Multiplicity");

// Nesting the readers keep at most; a guard against a loop of packages.
constexpr int kMaxDepth = 256;

using Levels = QVarLengthArray<const FormatFonts *, 8>;

// Graphics name their model element by its id without "GUID ".
QString bareId(const QString &guid)
{
    // The prefix is five characters long: "GUID 12-ab" gives "12-ab". An id without it comes back
    // unchanged, so either spelling leads to the same key in the table of blocks.
    return guid.startsWith(QLatin1String("GUID ")) ? guid.mid(5) : guid;
}

// The font of one text: `text` the suffix of its own setting, which comes before the
// graphic's main one on each level.
DiagramFont effectiveFont(const Levels &levels, const QString &metaclass, const QString &text,
                          bool defaultBold)
{
    // Settings in order of precedence, nearest level first. On one level the text's own setting
    // stands before the main one, yet a main setting on the graphic still comes before the text's
    // own setting on the diagram.
    QVarLengthArray<const FontSetting *, 16> found;
    auto collect = [&](const QString &of) {
        for (const FormatFonts *level : levels) {
            if (const FontSetting *own = text.isEmpty() ? nullptr : level->find(of, text))
                found.append(own);
            if (const FontSetting *main = level->find(of, kMainText))
                found.append(main);
        }
    };
    if (!metaclass.isEmpty()) {
        // For a block, every level is searched as Block before any is searched as Class: a Block
        // size on the project wins over a Class size on the diagram.
        collect(metaclass);
        // A block that no level sets is drawn as its diagram's classes are.
        if (metaclass == kBlock)
            collect(kClass);
    }
    // Each flag closes its property at the first setting that gives it, so one font can be put
    // together from several levels. With size 10 on the graphic and weight 400 on the project, a
    // block's name becomes size 10 and regular: the optional holding false counts as given and
    // overrides the bold default.
    DiagramFont font{defaultFamily(), defaultPointSize(), defaultBold, false, false};
    bool family = false, size = false, bold = false, italic = false, underline = false;
    for (const FontSetting *setting : found) {
        if (!family && !setting->family.isEmpty()) {
            font.family = setting->family;
            family = true;
        }
        if (!size && setting->pointSize > 0) {
            font.pointSize = setting->pointSize;
            size = true;
        }
        if (!bold && setting->bold) {
            font.bold = *setting->bold;
            bold = true;
        }
        if (!italic && setting->italic) {
            font.italic = *setting->italic;
            italic = true;
        }
        if (!underline && setting->underline) {
            font.underline = *setting->underline;
            underline = true;
        }
    }
    return font;
}

bool boldByDefault(const QString &metaclass)
{
    static const QSet<QString> bold{kBlock, kClass, QStringLiteral("Object"), QStringLiteral("UseCase"),
                                    QStringLiteral("Actor"), QStringLiteral("Package")};
    return bold.contains(metaclass);
}

// The list of levels is taken by value: a package puts itself in front for its own diagrams and
// nested packages, while its siblings still get the chain without it.
void applyBelow(const RhapsodySubsystem::Ptr &package, QList<const FormatFonts *> outer,
                const BlockTest &isBlock, QSet<const RhapsodySubsystem *> &seen, int depth)
{
    // A package reached a second time is left alone, so its diagrams keep the levels of the path
    // that came first.
    if (!package || depth > kMaxDepth || seen.contains(package.get()))
        return;
    seen.insert(package.get());
    outer.prepend(&package->formatFonts);
    for (const auto &diagram : std::as_const(package->diagrams)) {
        if (diagram)
            apply(*diagram, outer, isBlock);
    }
    for (const auto &nested : std::as_const(package->subsystems))
        applyBelow(nested, outer, isBlock, seen, depth + 1);
}

// Fills the table that the block test reads. Classes that are no blocks are entered too, with
// false, and a later class with the same id replaces the earlier entry.
void noteClasses(const RhapsodySubsystem::Ptr &package, QHash<QString, bool> &blocks,
                 QSet<const RhapsodySubsystem *> &seen, int depth)
{
    if (!package || depth > kMaxDepth || seen.contains(package.get()))
        return;
    seen.insert(package.get());
    for (const auto &block : std::as_const(package->classes)) {
        if (block)
            blocks.insert(bareId(block->guid), block->hasStereotype(QStringLiteral("block")));
    }
    for (const auto &nested : std::as_const(package->subsystems))
        noteClasses(nested, blocks, seen, depth + 1);
}

} // namespace

QString defaultFamily()
{
    return QStringLiteral("Tahoma");
}

int defaultPointSize()
{
    return 8;
}

QString metaclassOf(const DiagramItem &item, const BlockTest &isBlock)
{
    // A metaclass recorded with the graphic's settings wins over its type. A CGIClass graphic
    // whose first recorded metaclass is Class is thus looked up as Class even when the model says
    // it is a block.
    if (item.formatFonts && !item.formatFonts->firstMetaclass().isEmpty())
        return item.formatFonts->firstMetaclass();
    const QString &type = item.type;
    // An empty BlockTest is allowed and makes the graphic a Class; calling an empty std::function
    // would throw.
    if (type == u"CGIClass")
        return isBlock && isBlock(item.modelGuid) ? kBlock : kClass;
    if (type == u"CGIBasicClass" || type == u"IUseCase" || type == u"IActor") {
        // The graphic type decides before the item type: 124 makes a CGIBasicClass an Actor, 125
        // makes an IActor a UseCase, and with any other number only an IActor is an Actor.
        if (item.graphicType == 124 || (item.graphicType != 125 && type == u"IActor"))
            return QStringLiteral("Actor");
        return QStringLiteral("UseCase");
    }
    if (type == u"CGIObjectInstance")
        return QStringLiteral("Object");
    if (type == u"CGIState")
        return QStringLiteral("State");
    if (type == u"CGIPackage")
        return QStringLiteral("Package");
    if (type == u"CGIAnnotation") {
        if (item.graphicType == 173)
            return QStringLiteral("Comment");
        if (item.graphicType == 176)
            return QStringLiteral("Requirement");
        return QStringLiteral("Note");
    }
    if (type == u"CGIFreeText")
        return QStringLiteral("FreeText");
    if (type == u"CGIDiagramFrame")
        return QStringLiteral("DiagramFrame");
    if (type == u"IClassifierRole") {
        // A lifeline: its column's kind, else its role's.
        if (item.graphicType == 97 || (item.graphicType != 109 && item.kind == 2))
            return QStringLiteral("EnvironmentLine");
        // Reached by 109 whatever the kind says, and by other numbers than 97 when the kind is not
        // 2.
        return QStringLiteral("InstanceLine");
    }
    // With an empty metaclass effectiveFont searches no level, so the texts get the default family
    // and size, not bold.
    return QString();
}

QString metaclassOf(const DiagramConnection &connection)
{
    if (connection.formatFonts && !connection.formatFonts->firstMetaclass().isEmpty())
        return connection.formatFonts->firstMetaclass();
    const QString &type = connection.type;
    if (type == u"CGITrans")
        return connection.graphicType == 29 ? QStringLiteral("DefaultTransition") : QStringLiteral("Transition");
    // Has to stay ahead of the plain CGIInheritance test below, which would otherwise take an
    // inheritance drawn with a dependency arrow as Inheritance.
    if (type == u"CGIDependency" || (type == u"CGIInheritance" && connection.arrowHead == u"dependency"))
        return QStringLiteral("Depends");
    if (type == u"CGIInheritance")
        return QStringLiteral("Inheritance");
    if (type == u"CGIAssociationEnd")
        return QStringLiteral("Association");
    if (type == u"CGIMscMessage")
        return connection.graphicType == 193 ? QStringLiteral("ReplyMessage") : QStringLiteral("Message");
    return QString();
}

void apply(RhapsodyDiagram &diagram, const QList<const FormatFonts *> &outer, const BlockTest &isBlock)
{
    Levels levels;
    // Rebuilds the shared list for one graphic, nearest level first. The optional is dereferenced
    // unchecked, so both loops skip graphics without formatFonts before calling this.
    auto levelsOf = [&](const std::optional<FormatFonts> &own) {
        levels.clear();
        // A record may have noted a metaclass without setting a font property. It is empty as a
        // level, but metaclassOf still uses the name it noted.
        if (!own->isEmpty())
            levels.append(&*own);
        if (!diagram.formatFonts.isEmpty())
            levels.append(&diagram.formatFonts);
        for (const FormatFonts *level : outer) {
            if (level && !level->isEmpty())
                levels.append(level);
        }
    };
    for (DiagramItem &item : diagram.items) {
        if (!item.formatFonts)
            continue;
        levelsOf(item.formatFonts);
        const QString metaclass = metaclassOf(item, isBlock);
        // Only the name takes the metaclass's bold default; compartment and stereotype texts start
        // out regular.
        item.setNameFont(effectiveFont(levels, metaclass, kName, boldByDefault(metaclass)));
        item.textFont = effectiveFont(levels, metaclass, kCompartment, false);
        item.stereotypeFont = effectiveFont(levels, metaclass, kStereotype, false);
    }
    for (DiagramConnection &connection : diagram.connections) {
        if (!connection.formatFonts)
            continue;
        levelsOf(connection.formatFonts);
        const QString metaclass = metaclassOf(connection);
        // A message's label has a suffix of its own, "@Label.Msc_Message_Name"; the remaining
        // suffixes are the same for all connections.
        const bool message = connection.type == u"CGIMscMessage";
        connection.labelFont = effectiveFont(levels, metaclass, message ? kMessageName : kLabelName, false);
        connection.stereotypeFont = effectiveFont(levels, metaclass, kLabelStereotype, false);
        connection.sourceRoleFont = effectiveFont(levels, metaclass, kSourceRole, false);
        connection.targetRoleFont = effectiveFont(levels, metaclass, kTargetRole, false);
        connection.sourceMultiplicityFont = effectiveFont(levels, metaclass, kSourceMultiplicity, false);
        connection.targetMultiplicityFont = effectiveFont(levels, metaclass, kTargetMultiplicity, false);
    }
}

void applyToProject(RhapsodyProject &project)
{
    // Which classes are blocks, by id: a diagram may draw the classes of any package.
    QHash<QString, bool> blocks;
    QSet<const RhapsodySubsystem *> seen;
    for (const auto &package : std::as_const(project.subsystems))
        noteClasses(package, blocks, seen, 1);
    // Classes held directly by the project stand in no package, so the walk above misses them. The
    // cast gives null for other children, which are passed over.
    for (const auto &child : std::as_const(project.children)) {
        if (const auto block = std::dynamic_pointer_cast<RhapsodyClass>(child))
            blocks.insert(bareId(block->guid), block->hasStereotype(QStringLiteral("block")));
    }
    // Refers to the local table, so it may be used only within this function. An id that is not in
    // the table gives false and its graphic is treated as a Class.
    const BlockTest isBlock = [&blocks](const QString &classId) { return blocks.value(classId); };

    const QList<const FormatFonts *> projectLevel{&project.formatFonts};
    for (const auto &diagram : std::as_const(project.diagrams)) {
        if (diagram)
            apply(*diagram, projectLevel, isBlock);
    }
    // The first walk has marked the packages it visited; without clearing the set, applyBelow
    // would return at once for them and their diagrams would get no fonts.
    seen.clear();
    for (const auto &package : std::as_const(project.subsystems))
        applyBelow(package, projectLevel, isBlock, seen, 1);
}

} // namespace FontCascade
} // namespace quillmar
