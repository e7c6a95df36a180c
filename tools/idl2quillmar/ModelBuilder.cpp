#include "ModelBuilder.h"

#include "model/IdlBasicTypes.h"
#include "model/LogName.h"
#include "model/RhapsodyAttribute.h"

#include <QDateTime>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringBuilder>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <climits>
#include <iterator>

namespace quillmar {
namespace idl2quillmar {

namespace {

// Seeds and paths are built with '%' into one string of their final size: a name of
// megabytes would otherwise be copied once for every '+'.
QString pathOf(const QString &moduleName, const QString &name)
{
    return moduleName % QLatin1Char('/') % name;
}

// LDM names data types "T_": such a struct is a type of kind Structure, as the exporter
// writes one; every other struct is a class.
bool isDataStruct(const QString &name)
{
    return name.startsWith(QLatin1String("T_"));
}

bool startsLowerCase(const QString &text)
{
    return !text.isEmpty() && text.at(0).isLower();
}

// An IDL integer literal (decimal, 0x hexadecimal or 0 octal, with a sign) that fits int.
int parseIntegerLiteral(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t = t.mid(1).trimmed();
    }
    const qlonglong magnitude = t.toLongLong(ok, 0);
    const qlonglong value = negative ? -magnitude : magnitude;
    if (!*ok || t.startsWith(QLatin1Char('-')) || value < INT_MIN || value > INT_MAX) {
        *ok = false;
        return 0;
    }
    return int(value);
}

// "sequence<E>" or "sequence<E, N>" split into E and N, without surrounding blanks.
bool splitSequenceName(const QString &text, QString &element, QString &bound)
{
    if (!IdlParser::splitSequenceType(text.trimmed(), element, bound))
        return false;
    element = element.trimmed();
    bound = bound.trimmed();
    return !element.isEmpty();
}

// Takes the fixed array dimensions ("[2][3]") off the end of a type name and returns them.
QString takeArrayDims(QString &name)
{
    static const QRegularExpression dimsRe(QStringLiteral("(?:\\[\\d+\\])+$"));
    const QRegularExpressionMatch m = dimsRe.match(name);
    if (!m.hasMatch() || m.capturedStart() == 0)
        return QString();
    name.truncate(m.capturedStart());
    return m.captured();
}

// The type arguments and the bound of "map<K, V>" or "map<K, V, N>", without surrounding
// blanks; false for any other text.
bool splitMapName(const QString &text, QStringList &arguments, QString &bound)
{
    const QString t = text.trimmed();
    const QLatin1String head("map<");
    if (!t.startsWith(head) || !t.endsWith(QLatin1Char('>')))
        return false;
    QStringList parts;
    int depth = 0;
    int start = int(head.size());
    for (int i = start; i < t.size() - 1; ++i) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('<')) {
            ++depth;
        } else if (c == QLatin1Char('>')) {
            if (--depth < 0)
                return false;
        } else if (c == QLatin1Char(',') && depth == 0) {
            parts << t.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    parts << t.mid(start, t.size() - 1 - start).trimmed();
    if (depth != 0 || parts.size() < 2 || parts.size() > 3 || parts.at(0).isEmpty()
        || parts.at(1).isEmpty())
        return false;
    arguments = parts.mid(0, 2);
    bound = parts.value(2);
    return true;
}

QString sequenceName(const QString &element, const QString &bound)
{
    return bound.isEmpty() ? QStringLiteral("sequence<%1>").arg(element)
                           : QStringLiteral("sequence<%1, %2>").arg(element, bound);
}

// The type name a member's GUID seed is made from: for a basic type the LDM name earlier
// conversions gave it (T_Int32 for long), so that converting a project again keeps its
// attribute GUIDs.
QString seedTypeName(const QString &typeName)
{
    static const QHash<QString, QString> earlier{
        {QStringLiteral("double"), QStringLiteral("T_Double")},
        {QStringLiteral("float"), QStringLiteral("T_Float")},
        {QStringLiteral("int16"), QStringLiteral("T_Int16")},
        {QStringLiteral("int32"), QStringLiteral("T_Int32")},
        {QStringLiteral("boolean"), QStringLiteral("T_Boolean")},
        {QStringLiteral("char"), QStringLiteral("T_Char")},
        {QStringLiteral("octet"), QStringLiteral("T_Octet")},
        {QStringLiteral("string"), QStringLiteral("T_String")},
        {QStringLiteral("uint32"), QStringLiteral("T_UInt32")},
        {QStringLiteral("uint16"), QStringLiteral("T_UInt16")},
        {QStringLiteral("int64"), QStringLiteral("T_Int64")},
        {QStringLiteral("uint64"), QStringLiteral("T_UInt64")},
        {QStringLiteral("int8"), QStringLiteral("T_Int8")},
        {QStringLiteral("uint8"), QStringLiteral("T_UInt8")}};
    return earlier.value(typeName, typeName);
}

// A module as merge notes name it: with its enclosing modules, or its name at global scope.
QString displayedScope(const ParsedModule &module)
{
    const QString scoped = module.scopedName();
    return scoped.isEmpty() ? module.name : scoped;
}

} // namespace

ModelBuilder::ModelBuilder(const QUuid &uuidNamespace)
    : uuidNamespace(uuidNamespace)
{
}

ModelBuilder::Statistics ModelBuilder::statistics() const
{
    return stats;
}

QStringList ModelBuilder::warnings() const
{
    return m_warnings;
}

QStringList ModelBuilder::notes() const
{
    return m_notes;
}

QString ModelBuilder::generateGuid(const QString &seed) const
{
    return guidOf({seed});
}

QString ModelBuilder::guidOf(std::initializer_list<QStringView> parts) const
{
    // The version 5 UUID of the parts one after the other, as QUuid::createUuidV5 makes it
    // of their UTF-8. A long seed is hashed a slice at a time: a name of megabytes is
    // neither joined into a seed nor encoded whole (UTF-8 takes room for three bytes a
    // character). The encoder keeps a surrogate pair that a slice cuts in two.
    constexpr qsizetype kSlice = 1 << 16;
    qsizetype total = 0;
    for (const QStringView part : parts)
        total += part.size();
    bool surrogates = false;
    for (const QStringView part : parts) {
        for (const QChar c : part)
            surrogates = surrogates || c.isSurrogate();
    }
    if (total <= kSlice && !surrogates) {
        // The common short seed: encoded on the stack and the text written in place, so a
        // GUID costs the hash and its one string.
        QVarLengthArray<char, 512> bytes;
        bytes.reserve(total * 3 + 16);
        const auto put = [&bytes](quint64 value, int count) {
            for (int i = count - 1; i >= 0; --i)
                bytes.append(char((value >> (8 * i)) & 0xFF));
        };
        put(uuidNamespace.data1, 4);
        put(uuidNamespace.data2, 2);
        put(uuidNamespace.data3, 2);
        for (const uchar b : uuidNamespace.data4)
            bytes.append(char(b));
        for (const QStringView part : parts) {
            for (const QChar c : part) {
                const char16_t u = c.unicode();
                if (u < 0x80) {
                    bytes.append(char(u));
                } else if (u < 0x800) {
                    bytes.append(char(0xC0 | (u >> 6)));
                    bytes.append(char(0x80 | (u & 0x3F)));
                } else {
                    bytes.append(char(0xE0 | (u >> 12)));
                    bytes.append(char(0x80 | ((u >> 6) & 0x3F)));
                    bytes.append(char(0x80 | (u & 0x3F)));
                }
            }
        }
        QCryptographicHash sha1(QCryptographicHash::Sha1);
        sha1.addData(QByteArrayView(bytes.constData(), bytes.size()));
        const QByteArrayView digest = sha1.resultView();
        uchar uuidBytes[16];
        for (int i = 0; i < 16; ++i)
            uuidBytes[i] = uchar(digest.at(i));
        // Version 5, RFC 4122 variant.
        uuidBytes[6] = uchar((uuidBytes[6] & 0x0F) | 0x50);
        uuidBytes[8] = uchar((uuidBytes[8] & 0x3F) | 0x80);
        static const char hex[] = "0123456789ABCDEF";
        QString text(5 + 36, Qt::Uninitialized);
        QChar *out = text.data();
        for (const char c : {'G', 'U', 'I', 'D', ' '})
            *out++ = QLatin1Char(c);
        for (int i = 0; i < 16; ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10)
                *out++ = QLatin1Char('-');
            *out++ = QLatin1Char(hex[uuidBytes[i] >> 4]);
            *out++ = QLatin1Char(hex[uuidBytes[i] & 0x0F]);
        }
        return text;
    }
    QUuid uuid;
    if (total <= kSlice) {
        QString seed;
        seed.reserve(total);
        for (const QStringView part : parts)
            seed += part;
        uuid = QUuid::createUuidV5(uuidNamespace, seed.toUtf8());
    } else {
        QCryptographicHash sha1(QCryptographicHash::Sha1);
        sha1.addData(uuidNamespace.toRfc4122());
        QStringEncoder utf8(QStringEncoder::Utf8);
        for (const QStringView part : parts) {
            for (qsizetype at = 0; at < part.size(); at += kSlice) {
                const QByteArray bytes = utf8.encode(part.mid(at, kSlice));
                sha1.addData(bytes);
            }
        }
        uuid = QUuid::fromRfc4122(sha1.result().left(16));
        uuid.data3 = (uuid.data3 & 0x0FFF) | (5 << 12);
        uuid.data4[0] = (uuid.data4[0] & 0x3F) | 0x80;
    }
    return QLatin1String("GUID ") % uuid.toString(QUuid::WithoutBraces).toUpper();
}

RhapsodyProject::Ptr ModelBuilder::build(const QList<ParsedModule> &modules,
                                         const QString &projectName)
{
    stats = Statistics();
    guidByPath.clear();
    classByGuid.clear();
    structPathByName.clear();
    subsystemByModule.clear();
    moduleByIncludeFile.clear();
    guidByTypeName.clear();
    moduleByGuid.clear();
    skippedTypePaths.clear();
    skippedTypeNames.clear();
    uncarriedBaseByTypedef.clear();
    modulesByIncludeFile.clear();
    m_warnings.clear();
    m_notes.clear();
    m_reportedIdentifiers.clear();

    auto project = std::make_shared<RhapsodyProject>();
    project->name = projectName;
    project->guid = generateGuid(projectName);
    project->rhapsodyVersion = QStringLiteral("idl2quillmar");
    project->buildNumber = QDateTime::currentDateTime().toString(Qt::ISODate);
    project->language = QStringLiteral("IDL");

    reserveTables(modules);
    buildIncludeMap(modules);
    findUncarriedTypes(modules);

    // The first module of each package name, to name it in merge notes, and the modules
    // after it that join its package.
    QHash<QString, const ParsedModule *> firstByName;
    firstByName.reserve(modules.size());
    QHash<const ParsedModule *, QList<const ParsedModule *>> laterByFirst;
    for (const ParsedModule &module : modules) {
        const RhapsodySubsystem::Ptr existing = subsystemByModule.value(module.name);
        if (existing) {
            // A module may be reopened in another file, and nested modules of one name
            // share a package; the declarations join the package that came first.
            if (existing->description.isEmpty())
                existing->description = module.comment;
            const ParsedModule *first = firstByName.value(module.name);
            laterByFirst[first] << &module;
            if (first->sameScopeAs(module)) {
                m_notes << QStringLiteral("module %1 of %2 merged into the package of an earlier file")
                               .arg(logName(module.name), QFileInfo(module.filePath).fileName());
            } else {
                m_notes << QStringLiteral("module %1 of %2 shares the package %3 with module %4")
                               .arg(logName(displayedScope(module)), QFileInfo(module.filePath).fileName(),
                                    logName(module.name), logName(displayedScope(*first)));
            }
            addModuleContent(existing, module);
            continue;
        }
        firstByName.insert(module.name, &module);
        const RhapsodySubsystem::Ptr subsystem = buildSubsystem(module);
        project->addSubsystem(subsystem);
        subsystemByModule.insert(module.name, subsystem);
        ++stats.subsystems;
    }

    // References, dependencies and relationships in one pass over the modules, each module's
    // records and classes read once while they are in the caches. A package's include
    // dependencies, from all its modules, come before its command dependencies.
    QSet<QString> resolved;
    resolved.reserve(subsystemByModule.size());
    QSet<QString> addedDependencies;
    QSet<QString> inferred;
    inferred.reserve(classByGuid.size());
    for (const ParsedModule &module : modules) {
        const RhapsodySubsystem::Ptr subsystem = subsystemByModule.value(module.name);
        if (!subsystem)
            continue;
        resolveTypeReferences(module, subsystem, resolved);
        if (firstByName.value(module.name) == &module) {
            addIncludeDependencies(module, subsystem, addedDependencies);
            for (const ParsedModule *later : laterByFirst.value(&module))
                addIncludeDependencies(*later, subsystem, addedDependencies);
        }
        inferRelationships(module, inferred);
    }
    return project;
}

RhapsodySubsystem::Ptr ModelBuilder::buildSubsystem(const ParsedModule &module)
{
    auto subsystem = std::make_shared<RhapsodySubsystem>();
    subsystem->name = module.name;
    subsystem->guid = generateGuid(module.name);
    subsystem->description = module.comment;

    QStringList stereotypes{QStringLiteral("domain")};
    if (module.name.contains(QLatin1String("_PSM")))
        stereotypes << QStringLiteral("psm");
    if (module.name.contains(QLatin1String("_PIM")))
        stereotypes << QStringLiteral("pim");
    if (module.name.contains(QLatin1String("Common")))
        stereotypes << QStringLiteral("common");
    if (module.name.contains(QLatin1String("Primitive")))
        stereotypes << QStringLiteral("primitive");
    subsystem->stereotypes = stereotypes;

    guidByPath.insert(module.name, subsystem->guid);
    checkIdentifier(module.name);
    addModuleContent(subsystem, module);
    return subsystem;
}

bool ModelBuilder::claimPath(const QString &moduleName, const QString &name, const QString &kind,
                             const QString &filePath)
{
    // A second declaration of a name in one module would get the same GUID as the first.
    if (!guidByPath.contains(pathOf(moduleName, name)))
        return true;
    m_warnings << QStringLiteral("%1 %2 of %3 left out: module %4 already declares %2")
                      .arg(kind, logName(name), QFileInfo(filePath).fileName(), logName(moduleName));
    return false;
}

void ModelBuilder::addModuleContent(const RhapsodySubsystem::Ptr &subsystem,
                                    const ParsedModule &module)
{
    for (const ParsedTypedef &typedefDecl : module.typedefs) {
        const QString path = pathOf(module.name, typedefDecl.name);
        const auto uncarried = uncarriedBaseByTypedef.constFind(path);
        if (uncarried != uncarriedBaseByTypedef.constEnd() && !guidByPath.contains(path)) {
            // An alias of such a type would name a type that no written file declares.
            m_warnings << QStringLiteral("typedef %1 of %2 not carried: its type %3 is not carried")
                              .arg(logName(typedefDecl.name), QFileInfo(module.filePath).fileName(),
                                   logName(uncarried.value()));
            continue;
        }
        if (!claimPath(module.name, typedefDecl.name, QStringLiteral("typedef"), module.filePath))
            continue;
        subsystem->addType(buildTypedef(typedefDecl, module.name));
        ++stats.types;
    }
    for (const ParsedEnum &enumDecl : module.enums) {
        if (!claimPath(module.name, enumDecl.name, QStringLiteral("enum"), module.filePath))
            continue;
        subsystem->addType(buildEnum(enumDecl, module.name));
        ++stats.types;
    }
    for (const ParsedStruct &structDecl : module.structs) {
        if (!claimPath(module.name, structDecl.name, QStringLiteral("struct"), module.filePath))
            continue;
        if (isDataStruct(structDecl.name)) {
            subsystem->addType(buildStructure(structDecl, module.name));
            ++stats.types;
            continue;
        }
        subsystem->addClass(buildClass(structDecl, module.name));
        ++stats.classes;
    }
    for (const ParsedUnion &unionDecl : module.unions) {
        if (!claimPath(module.name, unionDecl.name, QStringLiteral("union"), module.filePath))
            continue;
        subsystem->addType(buildUnion(unionDecl, module.name));
        ++stats.types;
    }
}

RhapsodyType::Ptr ModelBuilder::newType(const QString &name, const QString &comment,
                                        const QString &moduleName, TypeKind kind) const
{
    auto type = std::make_shared<RhapsodyType>();
    type->name = name;
    type->guid = guidOf({moduleName, u"/", name});
    type->description = comment;
    type->setKind(kind);
    return type;
}

RhapsodyType::Ptr ModelBuilder::buildStructure(const ParsedStruct &structDecl,
                                               const QString &moduleName)
{
    // A data struct keeps its members as declaration text, which an export writes back
    // as it reads.
    const RhapsodyType::Ptr type = newType(structDecl.name, structDecl.comment, moduleName, TypeKind::Structure);
    QString declaration;
    for (const QString &member : structDecl.memberTexts)
        declaration += member + QStringLiteral("; ");
    type->declaration = declaration.trimmed();
    registerType(moduleName, structDecl.name, type->guid);
    return type;
}

RhapsodyType::Ptr ModelBuilder::buildUnion(const ParsedUnion &unionDecl, const QString &moduleName)
{
    const RhapsodyType::Ptr type = newType(unionDecl.name, unionDecl.comment, moduleName, TypeKind::Union);
    const QString path = pathOf(moduleName, unionDecl.name);
    QStringList caseNames;
    for (const ParsedAttribute &member : unionDecl.cases) {
        // A re-export writes every case member as "A_" + the case name.
        QString name = member.name;
        if (name.startsWith(QLatin1String("A_")))
            name = name.mid(2);
        if (caseNames.contains(name)) {
            m_warnings << QStringLiteral("union %1: case %2 left out: it is declared twice")
                              .arg(logName(unionDecl.name), logName(member.name));
            continue;
        }
        caseNames << name;
        checkIdentifier(name);
        auto attribute = std::make_shared<RhapsodyAttribute>();
        attribute->name = name;
        attribute->guid = guidOf({path, u"/", name, u"_case"});
        attribute->description = member.comment;
        attribute->visibility = Visibility::Public;
        attribute->type.name = member.typeName;
        attribute->type.subsystem = member.typeModule.isEmpty() ? moduleName : member.typeModule;
        type->addChild(attribute);
        type->aggregates << attribute->guid;
    }
    registerType(moduleName, unionDecl.name, type->guid);
    return type;
}

void ModelBuilder::checkIdentifier(const QString &name)
{
    // The model keeps any name, but IDL identifiers are ASCII: an export replaces every
    // other character, so the name does not come back as it was read.
    QString idl = name;
    for (QChar &c : idl) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'))
            c = QLatin1Char('_');
    }
    if (idl == name || m_reportedIdentifiers.contains(name))
        return;
    m_reportedIdentifiers.insert(name);
    m_warnings << QStringLiteral("identifier %1 is not an IDL identifier: an export writes %2")
                      .arg(logName(name), logName(idl));
}

void ModelBuilder::registerType(const QString &moduleName, const QString &name,
                                const QString &guid, const QString &path)
{
    checkIdentifier(name);
    // The caller's path, when it has one, is kept instead of a copy of its own.
    guidByPath.insert(path.isNull() ? pathOf(moduleName, name) : path, guid);
    moduleByGuid.insert(guid, moduleName);
    if (!guidByTypeName.contains(name))
        guidByTypeName.insert(name, guid);
}

RhapsodyType::Ptr ModelBuilder::buildTypedef(const ParsedTypedef &typedefDecl,
                                             const QString &moduleName)
{
    const RhapsodyType::Ptr type = newType(typedefDecl.name, typedefDecl.comment, moduleName, TypeKind::Typedef);
    if (typedefDecl.isSequence) {
        type->baseType = typedefDecl.elementType;
        if (typedefDecl.isBounded) {
            type->multiplicity = typedefDecl.bound;
            type->declaration = QStringLiteral("sequence<%1, %2>")
                                    .arg(typedefDecl.elementType, typedefDecl.bound);
        } else {
            type->multiplicity = QStringLiteral("*");
            type->declaration = QStringLiteral("sequence<%1>").arg(typedefDecl.elementType);
        }
    } else {
        type->baseType = typedefDecl.baseType;
        if (!typedefDecl.arrayDims.isEmpty())
            type->declaration = typedefDecl.baseType + typedefDecl.arrayDims;
    }
    registerType(moduleName, typedefDecl.name, type->guid);
    return type;
}

RhapsodyType::Ptr ModelBuilder::buildEnum(const ParsedEnum &enumDecl, const QString &moduleName)
{
    const RhapsodyType::Ptr type = newType(enumDecl.name, enumDecl.comment, moduleName, TypeKind::Enumeration);
    for (const ParsedEnumLiteral &literal : enumDecl.literals) {
        if (type->hasLiteral(literal.name)) {
            m_warnings << QStringLiteral("enum %1: literal %2 left out: it is declared twice")
                              .arg(logName(enumDecl.name), logName(literal.name));
            continue;
        }
        type->addLiteral(literal.name);
        checkIdentifier(literal.name);
        // The literal element carries what the name list cannot: comment and value.
        auto element = std::make_shared<RhapsodyEnumLiteral>();
        element->name = literal.name;
        element->guid = guidOf({moduleName, u"/", enumDecl.name, u"/", literal.name});
        element->description = literal.comment;
        if (!literal.value.isEmpty()) {
            bool ok = false;
            const int value = parseIntegerLiteral(literal.value, &ok);
            if (ok) {
                element->hasValue = true;
                element->value = value;
            } else {
                m_warnings << QStringLiteral("enum %1: value %2 of literal %3 not kept")
                                  .arg(logName(enumDecl.name), logName(literal.value), logName(literal.name));
            }
        }
        type->addChild(element);
    }
    registerType(moduleName, enumDecl.name, type->guid);
    return type;
}

RhapsodyClass::Ptr ModelBuilder::buildClass(const ParsedStruct &structDecl,
                                            const QString &moduleName)
{
    auto cls = std::make_shared<RhapsodyClass>();
    cls->name = structDecl.name;
    const QString path = pathOf(moduleName, structDecl.name);
    cls->guid = generateGuid(path);
    cls->description = structDecl.comment;

    // The plain case shares one list among all classes.
    static const QStringList plain{QStringLiteral("structure")};
    QStringList stereotypes = plain;
    if (structDecl.hasKeylist)
        stereotypes << QStringLiteral("topic");
    if (structDecl.name.startsWith(QLatin1String("C_"))
        && structDecl.name.count(QLatin1Char('_')) > 2)
        stereotypes << QStringLiteral("command");
    cls->stereotypes = stereotypes;

    // Lists of their final size: grown one member at a time they keep spare room, once
    // for each class.
    cls->attributes.reserve(structDecl.attributes.size());
    cls->children.reserve(structDecl.attributes.size());
    for (const ParsedAttribute &member : structDecl.attributes) {
        cls->addAttribute(buildAttribute(member, moduleName, structDecl.name));
        ++stats.attributes;
    }

    registerType(moduleName, structDecl.name, cls->guid, path);
    classByGuid.insert(cls->guid, cls);
    if (!structPathByName.contains(structDecl.name))
        structPathByName.insert(structDecl.name, path);
    return cls;
}

RhapsodyAttribute::Ptr ModelBuilder::buildAttribute(const ParsedAttribute &member,
                                                    const QString &moduleName,
                                                    const QString &structName)
{
    auto attribute = std::make_shared<RhapsodyAttribute>();
    attribute->name = member.name;
    checkIdentifier(member.name);
    // The struct name keeps equal members of two structs apart; the hash of name and type
    // uses the fixed seed 0, so it is the same in every run.
    // Joined and numbered on the stack: a member costs no text of its own for its GUID.
    const QString typeSeed = seedTypeName(member.typeName);
    QVarLengthArray<char16_t, 256> nameAndType;
    nameAndType.append(reinterpret_cast<const char16_t *>(member.name.constData()), member.name.size());
    nameAndType.append(reinterpret_cast<const char16_t *>(typeSeed.constData()), typeSeed.size());
    const size_t hash = qHash(QStringView(nameAndType.constData(), nameAndType.size()), size_t(0));
    // The decimal digits of the hash, as QString::number writes them.
    char16_t digits[24];
    qsizetype digitStart = std::size(digits);
    size_t rest = hash;
    do {
        digits[--digitStart] = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    attribute->guid = guidOf({moduleName, u"/", structName, u"/", member.name, u"_in_",
                              QStringView(digits + digitStart, std::size(digits) - digitStart)});
    attribute->description = member.comment;
    attribute->visibility = Visibility::Public;

    TypeReference ref;
    if (member.isSequence) {
        if (member.isBounded) {
            ref.name = QStringLiteral("sequence<%1, %2>").arg(member.elementType, member.bound);
            attribute->multiplicity = member.bound;
        } else {
            ref.name = QStringLiteral("sequence<%1>").arg(member.elementType);
            attribute->multiplicity = QStringLiteral("*");
        }
        ref.subsystem = member.elementModule.isEmpty() ? moduleName : member.elementModule;
    } else {
        ref.name = member.typeName;
        ref.subsystem = member.typeModule.isEmpty() ? moduleName : member.typeModule;
        // The model says "optional" with the multiplicity, as an export reads it.
        if (member.isOptional)
            attribute->multiplicity = QStringLiteral("0..1");
    }
    // A fixed array keeps its dimensions after the type, as an export writes them after
    // the member's name.
    ref.name += member.arrayDims;
    attribute->type = ref;

    if (member.isKey)
        attribute->addStereotype(QStringLiteral("key"));
    return attribute;
}

void ModelBuilder::reserveTables(const QList<ParsedModule> &modules)
{
    qsizetype declarations = 0;
    qsizetype structs = 0;
    for (const ParsedModule &module : modules) {
        declarations += module.typedefs.size() + module.enums.size() + module.structs.size()
            + module.unions.size();
        structs += module.structs.size();
    }
    guidByPath.reserve(modules.size() + declarations);
    moduleByGuid.reserve(declarations);
    guidByTypeName.reserve(declarations);
    classByGuid.reserve(structs);
    structPathByName.reserve(structs);
    subsystemByModule.reserve(modules.size());
    moduleByIncludeFile.reserve(modules.size());
    modulesByIncludeFile.reserve(modules.size());
}

void ModelBuilder::buildIncludeMap(const QList<ParsedModule> &modules)
{
    for (const ParsedModule &module : modules) {
        const QString file = QFileInfo(module.filePath).fileName();
        moduleByIncludeFile.insert(file, module.name);
        QStringList &names = modulesByIncludeFile[file];
        if (!names.contains(module.name))
            names << module.name;
    }
}

QString ModelBuilder::moduleNameForInclude(const QString &fileName) const
{
    return moduleByIncludeFile.value(fileName);
}

QStringList ModelBuilder::modulesForInclude(const QString &fileName) const
{
    return modulesByIncludeFile.value(fileName);
}

QString ModelBuilder::findTypeGuid(const QString &typeName, const QString &moduleName) const
{
    const QString path = pathOf(moduleName, typeName);
    const auto it = guidByPath.constFind(path);
    if (it != guidByPath.constEnd())
        return it.value();
    // The module's own bitmask or bitset of that name is meant, not another module's type.
    if (skippedTypePaths.contains(path))
        return QString();
    return guidByTypeName.value(typeName);
}

TypeReference ModelBuilder::makeTypeRef(const QString &typeName, const QString &typeModule,
                                        const QString &currentModule) const
{
    TypeReference ref;
    ref.name = typeName;
    ref.subsystem = typeModule.isEmpty() ? currentModule : typeModule;
    resolve(ref);
    return ref;
}

void ModelBuilder::resolve(TypeReference &ref) const
{
    const QString guid = findTypeGuid(ref.name, ref.subsystem);
    if (guid.isEmpty())
        return;
    ref.guid = guid;
    ref.isResolved = true;
    const bool isClass = classByGuid.contains(guid);
    ref.metaclass = isClass ? QStringLiteral("IClass") : QStringLiteral("Type");
    // A re-export declares a struct with the class prefix and every other type with the
    // type prefix, but keeps a referenced name that already has one of the three prefixes
    // as it is. Where the two differ (an enum E_Kind, a struct T_Point) the reference
    // takes the declared name, so that the written IDL refers to what it declares.
    const QString &n = ref.name;
    const QString declared = isClass
        ? (n.startsWith(QLatin1String("C_")) ? n : QStringLiteral("C_") + n)
        : (n.startsWith(QLatin1String("T_")) ? n : QStringLiteral("T_") + n);
    const bool prefixed = n.startsWith(QLatin1String("T_")) || n.startsWith(QLatin1String("E_"))
        || n.startsWith(QLatin1String("C_"));
    const QString referenced = prefixed ? n : QStringLiteral("T_") + n;
    if (referenced != declared)
        ref.name = declared;
}

void ModelBuilder::resolveSequence(TypeReference &ref) const
{
    // The element of a sequence resolves as a plain member's type does, so that an export
    // names it as it declares it (C_Point, P_Other_PSM::T_Kind) and not as an identifier
    // made from the whole sequence text.
    QString element;
    QString bound;
    if (!splitSequenceName(ref.name, element, bound))
        return;
    // A sequence of sequences names its element at the innermost one (taken apart as deep
    // as any model nests them).
    constexpr int kDeepest = 32;
    QStringList outer;
    while (outer.size() < kDeepest && element.startsWith(QLatin1String("sequence<"))) {
        QString inner;
        QString innerBound;
        if (!splitSequenceName(element, inner, innerBound))
            break;
        outer.prepend(bound);
        element = inner;
        bound = innerBound;
    }
    if (element.contains(QLatin1Char('<')))
        return;
    const auto rebuilt = [&outer](QString text) {
        for (const QString &b : std::as_const(outer))
            text = sequenceName(text, b);
        return text;
    };
    const QString basic = IdlBasicTypes::writtenForm(element);
    if (!basic.isEmpty()) {
        if (outer.isEmpty())
            ref.name = sequenceName(basic, bound);
        return;
    }
    // The innermost element of nested sequences keeps its qualifier in the text.
    const QStringList parts = element.split(QStringLiteral("::"), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return;
    TypeReference target;
    target.name = parts.last();
    target.subsystem = parts.size() > 1 ? parts.at(parts.size() - 2) : ref.subsystem;
    resolve(target);
    if (!target.isResolved)
        return;
    ref.name = rebuilt(sequenceName(target.name, bound));
    ref.guid = target.guid;
    ref.metaclass = target.metaclass;
    ref.isResolved = true;
    ref.subsystem = moduleByGuid.value(target.guid, ref.subsystem);
}

void ModelBuilder::resolveMap(TypeReference &ref, const QString &owner, const QString &member)
{
    // Key and value resolve as a sequence's element does. The reference keeps the module
    // of the last of them; one that lies in another module is named with it
    // ("Places::Room"), so that an export writes each in its own module.
    QStringList arguments;
    QString bound;
    if (!splitMapName(ref.name, arguments, bound))
        return;
    QStringList written;
    QStringList modules;
    QList<int> named;
    TypeReference held;
    for (const QString &argument : std::as_const(arguments)) {
        if (argument.contains(QLatin1Char('<'))) {
            written << argument;
            modules << QString();
            continue;
        }
        const QStringList parts = argument.split(QStringLiteral("::"));
        const QString basic = IdlBasicTypes::writtenForm(argument);
        if (!basic.isEmpty()) {
            written << basic;
            modules << QString();
            continue;
        }
        TypeReference target;
        target.name = parts.last();
        target.subsystem = parts.size() > 1 ? parts.at(parts.size() - 2) : ref.subsystem;
        resolve(target);
        if (!target.isResolved && isUncarried(target.subsystem, target.name)) {
            m_warnings << QStringLiteral("%1: member %2 has no type: %3 is not carried "
                                         "(an export writes /* MISSING TYPE */)")
                              .arg(logName(owner), logName(member), logName(target.name));
            ref.name.clear();
            return;
        }
        modules << (target.isResolved ? moduleByGuid.value(target.guid, target.subsystem)
                                      : target.subsystem);
        named << int(written.size());
        if (target.isResolved)
            held = target;
        written << target.name;
    }
    if (!named.isEmpty()) {
        ref.subsystem = modules.at(named.last());
        for (const int i : std::as_const(named)) {
            if (modules.at(i) != ref.subsystem)
                written[i] = modules.at(i) + QStringLiteral("::") + written.at(i);
        }
    }
    ref.name = QStringLiteral("map<") + written.join(QStringLiteral(", "))
        + (bound.isEmpty() ? QString() : QStringLiteral(", ") + bound) + QLatin1Char('>');
    if (held.isResolved) {
        ref.guid = held.guid;
        ref.metaclass = held.metaclass;
        ref.isResolved = true;
    }
}

void ModelBuilder::resolveTypedefBases(const ParsedModule &module,
                                       const RhapsodySubsystem::Ptr &subsystem)
{
    // A typedef of a struct or enum names it as an export declares it, qualified with its
    // module when that is another one.
    QHash<QString, RhapsodyType::Ptr> typedefByGuid;
    for (const RhapsodyType::Ptr &type : std::as_const(subsystem->types)) {
        if (type && type->kind == TypeKind::Typedef)
            typedefByGuid.insert(type->guid, type);
    }
    for (const ParsedTypedef &td : module.typedefs) {
        const RhapsodyType::Ptr type = typedefByGuid.value(guidOf({module.name, u"/", td.name}));
        // A typedef left out as a second declaration of its name does not change the first.
        if (!type || type->baseType != (td.isSequence ? td.elementType : td.baseType))
            continue;
        const QString written = td.isSequence ? td.elementType : td.baseType;
        if (written.contains(QLatin1Char('<'))) {
            // A template (sequence<sequence<Point> >, sequence<Point>[3]) names its types
            // inside: each one is named as a plain base would be.
            const QString text = resolvedTypeText(written, module.name);
            // Nothing resolved: the text stays as it was read, blanks included.
            if (QString(text).remove(QLatin1Char(' ')) == QString(written).remove(QLatin1Char(' ')))
                continue;
            type->baseType = text;
            if (td.isSequence)
                type->declaration = sequenceName(text, td.isBounded ? td.bound : QString());
            else if (!td.arrayDims.isEmpty())
                type->declaration = text + td.arrayDims;
            continue;
        }
        TypeReference target;
        if (td.isSequence) {
            target.name = td.elementType;
            target.subsystem = td.baseType.isEmpty() ? module.name : td.baseType;
        } else {
            const QStringList parts = td.baseType.split(QStringLiteral("::"));
            target.name = parts.last();
            target.subsystem = parts.size() > 1 ? parts.at(parts.size() - 2) : module.name;
        }
        if (target.name.isEmpty() || !IdlBasicTypes::writtenForm(target.name).isEmpty()
            || (target.name == td.name && target.subsystem == module.name))
            continue;
        resolve(target);
        if (!target.isResolved)
            continue;
        const QString text = namedFrom(target, module.name);
        type->baseType = text;
        if (td.isSequence)
            type->declaration = sequenceName(text, td.isBounded ? td.bound : QString());
        else if (!td.arrayDims.isEmpty())
            type->declaration = text + td.arrayDims;
    }
}

QString ModelBuilder::namedFrom(const TypeReference &target, const QString &moduleName) const
{
    QString owner = moduleByGuid.value(target.guid);
    // An export keeps a qualifier that starts "P_" as it is, but writes the module of
    // such a package with "_PSM" at its end.
    if (owner.startsWith(QLatin1String("P_")) && !owner.endsWith(QLatin1String("_PSM"))
        && owner != moduleName)
        owner += QStringLiteral("_PSM");
    return owner.isEmpty() || owner == moduleName ? target.name
                                                   : owner + QStringLiteral("::") + target.name;
}

QString ModelBuilder::resolvedTypeText(const QString &text, const QString &moduleName) const
{
    // Sequences are taken apart layer by layer and put together again inside out, and a
    // map's key and value named. Nesting deeper than any model uses stays as written.
    constexpr int kDeepest = 32;
    QString inner = text.trimmed();
    const QString dims = takeArrayDims(inner);
    QStringList bounds;
    QString element;
    QString bound;
    while (bounds.size() < kDeepest && splitSequenceName(inner, element, bound)) {
        bounds.prepend(bound);
        inner = element;
    }
    QStringList arguments;
    if (splitMapName(inner, arguments, bound)) {
        QStringList written;
        for (const QString &argument : std::as_const(arguments)) {
            // A template inside a map is left as written, so that nothing nests without end.
            written << (argument.contains(QLatin1Char('<')) ? argument
                                                             : resolvedTypeText(argument, moduleName));
        }
        inner = QStringLiteral("map<") + written.join(QStringLiteral(", "))
            + (bound.isEmpty() ? QString() : QStringLiteral(", ") + bound) + QLatin1Char('>');
    } else if (!inner.isEmpty() && !inner.contains(QLatin1Char('<'))
               && IdlBasicTypes::writtenForm(inner).isEmpty()) {
        // A name, qualified with its innermost module at most ("Outer::Inner::Point" is
        // Inner's Point).
        const QStringList parts = inner.split(QStringLiteral("::"), Qt::SkipEmptyParts);
        if (!parts.isEmpty()) {
            TypeReference target;
            target.name = parts.last();
            target.subsystem = parts.size() > 1 ? parts.at(parts.size() - 2) : moduleName;
            resolve(target);
            if (target.isResolved)
                inner = namedFrom(target, moduleName);
            else if (parts.size() > 2)
                inner = target.subsystem + QStringLiteral("::") + target.name;
        }
    }
    for (const QString &b : std::as_const(bounds))
        inner = sequenceName(inner, b);
    return inner + dims;
}

void ModelBuilder::findUncarriedTypes(const QList<ParsedModule> &modules)
{
    // The bodies passed over, and then every typedef that aliases one of them, directly or
    // through other typedefs, in any module. A typedef's base is looked up as findTypeGuid
    // will look it up: its own module first, then the first declaration of the name.
    for (const ParsedModule &module : modules) {
        for (const QString &name : module.skippedTypes) {
            skippedTypePaths.insert(pathOf(module.name, name));
            skippedTypeNames.insert(name);
        }
    }
    // Without a body passed over every typedef is carried: no table of names is needed.
    if (skippedTypePaths.isEmpty())
        return;
    struct Alias
    {
        QString module;
        QString name;
        QString baseModule;
        QString base;
    };
    qsizetype typedefs = 0;
    qsizetype others = 0;
    for (const ParsedModule &module : modules) {
        typedefs += module.typedefs.size();
        others += module.enums.size() + module.structs.size() + module.unions.size();
    }
    QHash<QString, Alias> aliasByPath;
    aliasByPath.reserve(typedefs);
    QSet<QString> otherPaths;
    otherPaths.reserve(others);
    QHash<QString, QStringList> pathsByName;
    pathsByName.reserve(typedefs + others);
    for (const ParsedModule &module : modules) {
        for (const ParsedTypedef &td : module.typedefs) {
            const QString path = pathOf(module.name, td.name);
            if (aliasByPath.contains(path) || otherPaths.contains(path))
                continue;
            Alias alias{module.name, td.name, module.name, QString()};
            if (td.isSequence) {
                alias.base = td.elementType;
                if (!td.baseType.isEmpty())
                    alias.baseModule = td.baseType;
            } else {
                const QStringList parts = td.baseType.split(QStringLiteral("::"));
                alias.base = parts.last();
                if (parts.size() > 1)
                    alias.baseModule = parts.at(parts.size() - 2);
            }
            aliasByPath.insert(path, alias);
            pathsByName[td.name] << path;
        }
        const auto addOther = [&](const QString &name) {
            const QString path = pathOf(module.name, name);
            if (aliasByPath.contains(path) || otherPaths.contains(path))
                return;
            otherPaths.insert(path);
            pathsByName[name] << path;
        };
        for (const ParsedEnum &e : module.enums)
            addOther(e.name);
        for (const ParsedStruct &st : module.structs)
            addOther(st.name);
        for (const ParsedUnion &u : module.unions)
            addOther(u.name);
    }

    // Each typedef is decided once; a chain of typedefs is followed with a stack of its own,
    // as long as the chain is. A typedef met again on its own chain (a cycle) counts as
    // carried: that is not this pass's concern.
    enum State { Open, Visiting, Carried, NotCarried };
    QHash<QString, State> state;
    state.reserve(typedefs);
    // The decision on a typedef's base: 1 carried, 0 not, -1 when the typedef in pending
    // must be decided first. Only a name that leads to a body passed over is not carried;
    // basic types and types no file declares are not this pass's concern.
    QString pending;
    const auto decided = [&](const QString &path) {
        const State known = state.value(path, Open);
        if (known == Open)
            pending = path;
        return known == Open ? -1 : known == NotCarried ? 0 : 1;
    };
    const auto baseCarried = [&](const Alias &alias) {
        if (alias.base.isEmpty() || alias.base.contains(QLatin1Char('<'))
            || (alias.base == alias.name && alias.baseModule == alias.module)
            || !IdlBasicTypes::writtenForm(alias.base).isEmpty())
            return 1;
        const QString path = pathOf(alias.baseModule, alias.base);
        if (aliasByPath.contains(path))
            return decided(path);
        if (otherPaths.contains(path))
            return 1;
        if (skippedTypePaths.contains(path))
            return 0;
        for (const QString &other : pathsByName.value(alias.base)) {
            const int answer = aliasByPath.contains(other) ? decided(other) : 1;
            if (answer != 0)
                return answer;
        }
        return skippedTypeNames.contains(alias.base) ? 0 : 1;
    };
    for (const ParsedModule &module : modules) {
        for (const ParsedTypedef &td : module.typedefs) {
            const QString first = pathOf(module.name, td.name);
            if (!aliasByPath.contains(first) || state.contains(first))
                continue;
            QStringList chain{first};
            state.insert(first, Visiting);
            while (!chain.isEmpty()) {
                const QString path = chain.last();
                const Alias &alias = aliasByPath[path];
                const int answer = baseCarried(alias);
                if (answer < 0) {
                    state.insert(pending, Visiting);
                    chain << pending;
                    continue;
                }
                chain.removeLast();
                state.insert(path, answer ? Carried : NotCarried);
                if (!answer) {
                    uncarriedBaseByTypedef.insert(path, alias.base);
                    skippedTypePaths.insert(path);
                    skippedTypeNames.insert(alias.name);
                }
            }
        }
    }
}

bool ModelBuilder::isUncarried(const QString &moduleName, const QString &name) const
{
    return skippedTypePaths.contains(pathOf(moduleName, name))
        || (skippedTypeNames.contains(name) && findTypeGuid(name, moduleName).isEmpty());
}

void ModelBuilder::dropUnkeptType(TypeReference &ref, const QString &owner, const QString &member)
{
    if (ref.isResolved || !ref.guid.isEmpty())
        return;
    QString name = ref.name;
    QString element;
    QString bound;
    if (splitSequenceName(ref.name, element, bound))
        name = element;
    if (!isUncarried(ref.subsystem, name))
        return;
    m_warnings << QStringLiteral("%1: member %2 has no type: %3 is not carried "
                                 "(an export writes /* MISSING TYPE */)")
                      .arg(logName(owner), logName(member), logName(name));
    ref.name.clear();
}

void ModelBuilder::resolveTypeReferences(const ParsedModule &module,
                                         const RhapsodySubsystem::Ptr &subsystem, QSet<QString> &done)
{
    resolveTypedefBases(module, subsystem);
    if (done.contains(module.name))
        return;
    done.insert(module.name);
    for (const RhapsodyClass::Ptr &cls : std::as_const(subsystem->classes)) {
        for (const RhapsodyAttribute::Ptr &attribute : std::as_const(cls->attributes)) {
            TypeReference &ref = attribute->type;
            const QString dims = takeArrayDims(ref.name);
            if (ref.name.startsWith(QLatin1String("sequence<")))
                resolveSequence(ref);
            else if (ref.name.startsWith(QLatin1String("map<")))
                resolveMap(ref, QStringLiteral("struct ") + cls->name, attribute->name);
            else
                resolve(ref);
            dropUnkeptType(ref, QStringLiteral("struct ") + cls->name, attribute->name);
            if (!ref.name.isEmpty())
                ref.name += dims;
        }
    }
    for (const RhapsodyType::Ptr &type : std::as_const(subsystem->types)) {
        if (type->kind != TypeKind::Union)
            continue;
        for (const RhapsodyElement::Ptr &child : std::as_const(type->children)) {
            if (auto attribute = std::dynamic_pointer_cast<RhapsodyAttribute>(child)) {
                resolve(attribute->type);
                dropUnkeptType(attribute->type, QStringLiteral("union ") + type->name,
                               attribute->name);
            }
        }
    }
}

void ModelBuilder::addIncludeDependencies(const ParsedModule &module,
                                          const RhapsodySubsystem::Ptr &source, QSet<QString> &added)
{
    // Repeated includes, also from the files of a reopened module, give one dependency.
    QStringList targets;
    for (const QString &include : module.includes)
        targets << modulesForInclude(include);
    for (const QString &target : std::as_const(targets)) {
        const RhapsodySubsystem::Ptr targetSubsystem = subsystemByModule.value(target);
        if (!targetSubsystem || targetSubsystem == source)
            continue;
        RhapsodySubsystem::DependencyInfo dependency;
        dependency.guid = guidOf({module.name, u"_depends_on_", target});
        if (added.contains(dependency.guid))
            continue;
        added.insert(dependency.guid);
        dependency.sourceGuid = source->guid;
        dependency.targetGuid = targetSubsystem->guid;
        dependency.targetName = target;
        dependency.stereotype = QStringLiteral("include");
        source->addDependency(dependency);
        ++stats.dependencies;
    }
}

void ModelBuilder::inferRelationships(const ParsedModule &module, QSet<QString> &done)
{
    // Each struct path once: a declaration left out as a duplicate has no class of its own.
    for (const ParsedStruct &structDecl : module.structs) {
        // Marked by its GUID, which the model already holds, not by a path of its own.
        const QString guid = guidByPath.value(pathOf(module.name, structDecl.name));
        if (guid.isEmpty() || done.contains(guid))
            continue;
        done.insert(guid);
        const RhapsodyClass::Ptr cls = classByGuid.value(guid);
        if (!cls)
            continue;
        inferCompositionsAndAggregations(structDecl, module.name, cls);
        inferGeneralizations(structDecl, module.name, cls);
        inferReferentialAssociations(structDecl, module.name, cls);
        inferCommandDependencies(structDecl, module.name, cls);
    }
}

void ModelBuilder::inferCompositionsAndAggregations(const ParsedStruct &structDecl,
                                                    const QString &moduleName,
                                                    RhapsodyClass::Ptr cls)
{
    for (const ParsedAttribute &member : structDecl.attributes) {
        QString type;
        QString typeModule;
        if (member.isSequence) {
            type = member.elementType;
            typeModule = member.elementModule.isEmpty() ? moduleName : member.elementModule;
        } else {
            type = member.typeName;
            typeModule = member.typeModule.isEmpty() ? moduleName : member.typeModule;
        }
        if (type.isEmpty() || startsLowerCase(type))
            continue;
        const QString targetGuid = findTypeGuid(type, typeModule);
        if (targetGuid.isEmpty() || !classByGuid.contains(targetGuid))
            continue;

        RhapsodyClass::AssociationInfo association;
        association.guid = guidOf({moduleName, u"/", structDecl.name, u"/", member.name,
                                   u"_assoc"});
        association.targetGuid = targetGuid;
        association.role = member.name;
        association.sourceRole = structDecl.name;
        association.sourceMultiplicity = QStringLiteral("1");
        association.isNavigable = true;
        if (member.isSequence) {
            association.multiplicity = member.isBounded ? QStringLiteral("0..") + member.bound
                                                        : QStringLiteral("*");
            association.isAggregation = true;
            ++stats.aggregations;
        } else {
            association.multiplicity = QStringLiteral("1");
            association.isComposition = true;
            ++stats.compositions;
        }
        cls->addAssociation(association);
    }
}

void ModelBuilder::inferGeneralizations(const ParsedStruct &structDecl, const QString &moduleName,
                                        RhapsodyClass::Ptr cls)
{
    static const QRegularExpression fromRe(QStringLiteral("From\\s+(C_\\w+)"));
    // Parents in the order of the members that name them.
    QStringList parents;
    for (const ParsedAttribute &member : structDecl.attributes) {
        const QRegularExpressionMatch m = fromRe.match(member.trailingComment);
        if (m.hasMatch() && !parents.contains(m.captured(1)))
            parents << m.captured(1);
    }
    parents.removeAll(structDecl.name);

    for (const QString &parent : std::as_const(parents)) {
        QString guid;
        const auto path = structPathByName.constFind(parent);
        if (path != structPathByName.constEnd())
            guid = guidByPath.value(path.value());
        if (guid.isEmpty())
            guid = findTypeGuid(parent, moduleName);
        if (guid.isEmpty() || !classByGuid.contains(guid))
            continue;
        cls->addBaseClassGuid(guid);
        ++stats.generalizations;
    }
}

void ModelBuilder::inferReferentialAssociations(const ParsedStruct &structDecl,
                                                const QString &moduleName, RhapsodyClass::Ptr cls)
{
    static const QRegularExpression refIdRe(QStringLiteral("^A_(\\w+)_sourceID$"));
    for (const ParsedAttribute &member : structDecl.attributes) {
        if (member.isSequence || member.typeName != QLatin1String("T_IdentifierType"))
            continue;
        const QRegularExpressionMatch m = refIdRe.match(member.name);
        if (!m.hasMatch())
            continue;
        const QString referenced = m.captured(1);
        if (referenced == QLatin1String("source") || referenced == QLatin1String("specification")
            || referenced == QLatin1String("recipient"))
            continue;

        QString className = QStringLiteral("C_");
        for (int i = 0; i < referenced.size(); ++i) {
            const QChar c = referenced.at(i);
            if (i == 0)
                className += c.toUpper();
            else if (c.isUpper())
                className += QLatin1Char('_') + QString(c);
            else
                className += c;
        }

        auto guidOfStruct = [this](const QString &name) {
            const auto path = structPathByName.constFind(name);
            return path == structPathByName.constEnd() ? QString() : guidByPath.value(path.value());
        };
        QString targetGuid = guidOfStruct(className);
        if (targetGuid.isEmpty())
            targetGuid = guidOfStruct(className + QLatin1String("_Specification"));
        if (targetGuid.isEmpty() || !classByGuid.contains(targetGuid) || targetGuid == cls->guid)
            continue;

        RhapsodyClass::AssociationInfo association;
        association.guid = guidOf({moduleName, u"/", structDecl.name, u"/", member.name, u"_ref"});
        association.targetGuid = targetGuid;
        association.role = member.name;
        association.multiplicity = QStringLiteral("0..1");
        association.sourceRole = structDecl.name;
        association.sourceMultiplicity = QStringLiteral("*");
        association.isNavigable = true;
        cls->addAssociation(association);
        ++stats.referentialAssociations;
    }
}

void ModelBuilder::inferCommandDependencies(const ParsedStruct &structDecl,
                                            const QString &moduleName, RhapsodyClass::Ptr cls)
{
    if (!structDecl.name.startsWith(QLatin1String("C_")))
        return;
    const QStringList parts = structDecl.name.split(QLatin1Char('_'));
    if (parts.size() <= 2)
        return;
    for (int n = parts.size() - 1; n >= 2; --n) {
        const QString candidate = parts.mid(0, n).join(QLatin1Char('_'));
        const auto path = structPathByName.constFind(candidate);
        if (path == structPathByName.constEnd() || !startsLowerCase(parts.at(n)))
            continue;
        const QString targetGuid = guidByPath.value(path.value());
        if (targetGuid.isEmpty() || !classByGuid.contains(targetGuid))
            continue;
        const RhapsodySubsystem::Ptr subsystem = subsystemByModule.value(moduleName);
        if (!subsystem)
            return;
        RhapsodySubsystem::DependencyInfo dependency;
        dependency.guid = guidOf({moduleName, u"/", structDecl.name, u"_cmd_", candidate});
        dependency.sourceGuid = cls->guid;
        dependency.targetGuid = targetGuid;
        dependency.targetName = candidate;
        dependency.stereotype = QStringLiteral("command");
        subsystem->addDependency(dependency);
        ++stats.commandDependencies;
        return;
    }
}

} // namespace idl2quillmar
} // namespace quillmar
