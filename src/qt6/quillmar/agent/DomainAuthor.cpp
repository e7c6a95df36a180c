/*
 * Builds a domain module in two parallel forms, a package of model objects and a plain record of
 * the same content, and writes the record out as an IDL file and a README. A run starts with
 * createSkeletonSubsystem, grows through the add methods, which refuse to work without it, and
 * ends with finalizeSubsystem. A complete module can also go straight to writeModuleFiles, which
 * then builds the package itself. Failures pass through fail, which keeps the text and emits
 * errorOccurred. Independent of all this, one web page at a time can be fetched and reduced to
 * plain text.
 */
#include "agent/DomainAuthor.h"

#include "model/FileReplacer.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyInteraction.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace quillmar {

namespace {

// Names written into the IDL text (and the module name, which also forms paths) must be plain
// identifiers: text from a reply must not be able to close a declaration or leave the folder.
// \A and \z anchor the whole text; "$" would also match before a final line feed.
bool isIdentifier(const QString &name)
{
    // The first character must be a letter, which keeps a leading underscore free for the escape
    // that idlName adds. "Leg_1" passes; "_Leg", "1Leg" and an empty name do not.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z][A-Za-z0-9_]*\\z"));
    return pattern.match(name).hasMatch();
}

// Type texts may be scoped or templated ("LDM_Common::T_Id", "sequence<T_Id, 8>", "unsigned
// long"), but hold nothing that ends a declaration, opens a comment or a string.
bool isTypeText(const QString &type)
{
    // Checks characters, not grammar: whether the type exists or its brackets match is left to the
    // IDL compiler. A space is the only blank allowed, so a line feed or tab is refused, and an
    // empty text fails because one leading character is required.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z_:][A-Za-z0-9_:<>, ]*\\z"));
    return pattern.match(type).hasMatch();
}

// IDL 4.2 keywords. An identifier that matches one in any letter case is refused by IDL
// compilers unless it is written escaped, with a leading underscore.
bool isIdlKeyword(const QString &name)
{
    // Built once, on the first call. Words must be entered in lower case, because the lookup
    // lowers the name before searching: "Struct" is looked up as "struct" and counts as a keyword.
    static const QSet<QString> keywords = [] {
        const char *const words[] = {
            "abstract", "any", "alias", "attribute", "bitfield", "bitmask", "bitset", "boolean", "case", "char",
            "component", "connector", "const", "consumes", "context", "custom", "default", "double", "exception",
            "emits", "enum", "eventtype", "factory", "false", "finder", "fixed", "float", "getraises", "getter",
            "home", "import", "in", "inout", "interface", "local", "long", "manages", "map", "mirrorport",
            "module", "multiple", "native", "object", "octet", "oneway", "out", "primarykey", "private", "port",
            "porttype", "provides", "public", "publishes", "raises", "readonly", "setraises", "setter",
            "sequence", "short", "string", "struct", "supports", "switch", "true", "truncatable", "typedef",
            "typeid", "typename", "typeprefix", "unsigned", "union", "uses", "valuebase", "valuetype", "void",
            "wchar", "wstring", "int8", "uint8", "int16", "int32", "int64", "uint16", "uint32", "uint64"};
        QSet<QString> set;
        for (const char *word : words)
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return keywords.contains(name.toLower());
}

// Member, enumerator and constant names are written escaped when they collide with a keyword;
// they are never referred to by another declaration of the module.
QString idlName(const QString &name)
{
    // The letter case of the name is kept: "Port" becomes "_Port", "default" becomes "_default"
    // and "speed" stays as it is.
    return isIdlKeyword(name) ? QLatin1Char('_') + name : name;
}

// Type names are referred to from type texts, where an escaped form would be ambiguous with the
// built-in types ("string", "sequence<...>"), so a type named like a keyword is refused.
QString typeNameProblem(const QString &what, const QString &name)
{
    // An empty result means the name can be used, a convention shared by all the problem functions
    // here. The refused name is appended after arg() has run, so a "%1" inside it is not taken for
    // a placeholder.
    if (!isIdentifier(name))
        return QStringLiteral("Invalid %1 name: ").arg(what) + name;
    if (isIdlKeyword(name))
        return QStringLiteral("Invalid %1 name: %2 is an IDL keyword").arg(what, name);
    return QString();
}

// The enumeration's own name may not be a keyword, but its enumerators may, since idlName escapes
// them when they are written. Descriptions need no check, because formatDocComment breaks up any
// comment end inside them.
QString enumerationProblem(const DomainModule::Enumeration &enumeration)
{
    const QString problem = typeNameProblem(QStringLiteral("enumeration"), enumeration.name);
    if (!problem.isEmpty())
        return problem;
    for (const DomainModule::EnumerationValue &value : enumeration.values) {
        if (!isIdentifier(value.name))
            return QStringLiteral("Invalid enumerator name: ") + value.name;
    }
    return QString();
}

QString typedefProblem(const DomainModule::Typedef &typedefRecord)
{
    const QString problem = typeNameProblem(QStringLiteral("typedef"), typedefRecord.name);
    if (!problem.isEmpty())
        return problem;
    // Unlike the base of a structure, this text is required: an empty one does not match the
    // pattern and is refused.
    if (!isTypeText(typedefRecord.baseType))
        return QStringLiteral("Invalid type name: ") + typedefRecord.baseType;
    return QString();
}

QString structureProblem(const DomainModule::Structure &structure)
{
    const QString problem = typeNameProblem(QStringLiteral("structure"), structure.name);
    if (!problem.isEmpty())
        return problem;
    // An empty base type means the structure inherits from nothing and is accepted.
    if (!structure.baseType.isEmpty() && !isTypeText(structure.baseType))
        return QStringLiteral("Invalid type name: ") + structure.baseType;
    for (const DomainModule::Attribute &attribute : structure.attributes) {
        if (!isIdentifier(attribute.name))
            return QStringLiteral("Invalid member name: ") + attribute.name;
        if (!isTypeText(attribute.type))
            return QStringLiteral("Invalid type name: ") + attribute.type;
    }
    return QString();
}

// A keyword is accepted as topic name because the constant is written through idlName. Pattern and
// description are not looked at, since they only end up inside a comment.
QString topicProblem(const DomainModule::Topic &topic)
{
    if (!isIdentifier(topic.name))
        return QStringLiteral("Invalid topic name: ") + topic.name;
    // The struct type ends up inside a string literal.
    if (!isTypeText(topic.structType))
        return QStringLiteral("Invalid type name: ") + topic.structType;
    return QString();
}

// The first name of the module that cannot be written into its IDL text or path.
QString moduleProblem(const DomainModule &module)
{
    // The add methods have already tested their own records, but writeModuleFiles can receive a
    // module that never went through them, so everything is tested again. Use cases, interactions
    // and relationships are left out because nothing of them enters the IDL text or a path.
    QString problem = DomainAuthor::moduleNameProblem(module.name);
    if (!problem.isEmpty())
        return problem;
    // A dependency becomes part of a quoted #include line, so a quote, slash or line feed in it
    // would change which file is included or what follows.
    for (const QString &dependency : module.dependencies) {
        if (!isIdentifier(dependency))
            return QStringLiteral("Invalid dependency name: ") + dependency;
    }
    for (const DomainModule::Typedef &typedefRecord : module.typedefs) {
        if (!(problem = typedefProblem(typedefRecord)).isEmpty())
            return problem;
    }
    for (const DomainModule::Enumeration &enumeration : module.enumerations) {
        if (!(problem = enumerationProblem(enumeration)).isEmpty())
            return problem;
    }
    for (const DomainModule::Structure &structure : module.structures) {
        if (!(problem = structureProblem(structure)).isEmpty())
            return problem;
    }
    for (const DomainModule::Topic &topic : module.topics) {
        if (!(problem = topicProblem(topic)).isEmpty())
            return problem;
    }
    return QString();
}

// The identifiers of a type text ("sequence<C_Leg, 8>" gives sequence, C_Leg).
QStringList identifiersOf(const QString &typeText)
{
    // Scoped names come apart: "LDM_Common::T_Id" gives LDM_Common and T_Id. Numbers are skipped
    // because a match starts with a letter or underscore. Built-in words stay in the list, and
    // declarationsOf later keeps only names the module declares.
    static const QRegularExpression identifier(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    QStringList names;
    for (auto it = identifier.globalMatch(typeText); it.hasNext();)
        names << it.next().captured(0);
    return names;
}

QString alreadyInProject(const QString &name)
{
    return QStringLiteral("Package already exists in the project: ") + name;
}

// Of several classes with the name, the last one.
RhapsodyClass::Ptr lastClassNamed(const RhapsodySubsystem::Ptr &package, const QString &name)
{
    // The loop runs to the end on purpose, so that a later class replaces an earlier find. Null
    // entries are passed over, and the result is null when nothing matches, which callers have to
    // test.
    RhapsodyClass::Ptr found;
    for (const RhapsodyClass::Ptr &candidate : package->classes) {
        if (candidate && candidate->name == name)
            found = candidate;
    }
    return found;
}

// Fills gaps from the class names: a relationship from Track to Sensor without roles or
// multiplicities gets role "sensor", source role "track" and "1" on both sides. The target must
// not be null. The source class does not appear in the result, so the caller has to add it to the
// right class.
RhapsodyClass::AssociationInfo associationFor(const DomainModule::Relationship &relationship,
                                              const RhapsodyClass::Ptr &target)
{
    RhapsodyClass::AssociationInfo info;
    info.guid = DomainAuthor::generateGuid();
    info.targetGuid = target->guid;
    info.role = relationship.targetRole.isEmpty() ? relationship.target.toLower() : relationship.targetRole;
    info.multiplicity = relationship.targetMultiplicity.isEmpty() ? QStringLiteral("1") : relationship.targetMultiplicity;
    info.sourceRole = relationship.sourceRole.isEmpty() ? relationship.source.toLower() : relationship.sourceRole;
    info.sourceMultiplicity = relationship.sourceMultiplicity.isEmpty() ? QStringLiteral("1")
                                                                        : relationship.sourceMultiplicity;
    // The type is compared without regard to letter case. Any other text, including an empty one,
    // leaves both flags false and so describes a plain association.
    const QString type = relationship.type.toLower();
    info.isComposition = type == QLatin1String("composition");
    info.isAggregation = type == QLatin1String("aggregation");
    info.isNavigable = true;
    return info;
}

// Primary actor first, supporting actors after it; each linked actor lists the use case.
void linkActors(const RhapsodySubsystem::Ptr &package, const RhapsodyUseCase::Ptr &useCase,
                const QStringList &actorNames, const QMap<QString, QString> &actorGuids)
{
    // Stays true until an actor was really linked, so a name without a GUID does not use up the
    // primary place: if the first of two names is unknown, the second becomes the primary actor.
    bool first = true;
    for (const QString &actorName : actorNames) {
        const QString actorGuid = actorGuids.value(actorName);
        if (actorGuid.isEmpty())
            continue;
        if (first)
            useCase->primaryActor = actorGuid;
        else
            useCase->supportingActors.append(actorGuid);
        first = false;
        // The link is kept on both sides as GUID text rather than as pointers, so the actor object
        // itself has to be found to receive the use case's GUID.
        for (const RhapsodyActor::Ptr &actor : package->actors) {
            if (actor && actor->guid == actorGuid) {
                actor->useCases.append(useCase->guid);
                break;
            }
        }
    }
}

// Sections without content are left out, heading included. The text holds the current local time,
// so two runs over the same module do not give identical files.
QString readmeText(const DomainModule &module)
{
    QString text;
    text += QStringLiteral("# ") + module.name + QStringLiteral(" Domain Module\n\n");
    text += module.description + QStringLiteral("\n\n");
    text += QStringLiteral("Generated: ") + QDateTime::currentDateTime().toString(Qt::ISODate) + QStringLiteral("\n\n");

    if (!module.dependencies.isEmpty()) {
        text += QStringLiteral("## Dependencies\n\n");
        for (const QString &dependency : module.dependencies)
            text += QStringLiteral("- ") + dependency + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    if (!module.enumerations.isEmpty()) {
        text += QStringLiteral("## Enumerations\n\n");
        for (const DomainModule::Enumeration &enumeration : module.enumerations)
            text += QStringLiteral("- **") + enumeration.name + QStringLiteral("**: ") + enumeration.description + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    if (!module.structures.isEmpty()) {
        text += QStringLiteral("## Structures\n\n");
        for (const DomainModule::Structure &structure : module.structures) {
            text += QStringLiteral("### ") + structure.name + QStringLiteral("\n\n") + structure.description + QStringLiteral("\n\n");
            // Without attributes there is no table, and the blank line that closes a table is not
            // needed either, because the description already ended with one.
            if (structure.attributes.isEmpty())
                continue;
            text += QStringLiteral("| Attribute | Type | Description |\n");
            text += QStringLiteral("|-----------|------|-------------|\n");
            for (const DomainModule::Attribute &attribute : structure.attributes) {
                text += QStringLiteral("| ") + attribute.name + QStringLiteral(" | ") + attribute.type + QStringLiteral(" | ")
                        + attribute.description + QStringLiteral(" |\n");
            }
            text += QLatin1Char('\n');
        }
    }
    if (!module.useCases.isEmpty()) {
        text += QStringLiteral("## Use Cases\n\n");
        for (const DomainModule::UseCase &useCase : module.useCases) {
            text += QStringLiteral("### ") + useCase.name + QStringLiteral("\n\n") + useCase.description + QStringLiteral("\n\n");
            if (!useCase.actors.isEmpty())
                text += QStringLiteral("**Actors:** ") + useCase.actors.join(QStringLiteral(", ")) + QStringLiteral("\n\n");
            if (!useCase.preconditions.isEmpty()) {
                text += QStringLiteral("**Preconditions:**\n");
                for (const QString &precondition : useCase.preconditions)
                    text += QStringLiteral("- ") + precondition + QLatin1Char('\n');
                text += QLatin1Char('\n');
            }
            if (!useCase.steps.isEmpty()) {
                text += QStringLiteral("**Steps:**\n");
                for (int i = 0; i < useCase.steps.size(); ++i)
                    text += QString::number(i + 1) + QStringLiteral(". ") + useCase.steps.at(i) + QLatin1Char('\n');
                text += QLatin1Char('\n');
            }
        }
    }
    return text;
}

const char *const fetchUserAgent = "QuillmarSysMLViewer/1.0";
const char *const fetchAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
// Name of the dynamic property by which the progress handler in fetchUrl tells onFetchFinished
// that it stopped the transfer for its size. Without it the abort would look like any other
// network error.
const char *const tooLargeProperty = "quillmarFetchTooLarge";

} // namespace

// The manager is a child object and is deleted only after the destructor's body has run, so the
// running reply can still be aborted there.
DomainAuthor::DomainAuthor(QObject *parent)
    : QObject(parent)
    , networkManager(new QNetworkAccessManager(this))
{
}

DomainAuthor::~DomainAuthor()
{
    if (currentReply) {
        // Nothing may reach the owner (usually being destroyed itself) from here on.
        QNetworkReply *reply = currentReply;
        currentReply = nullptr;
        // Cuts both connections made in fetchUrl; the progress lambda is included because it was
        // connected with this object as its context. It has to come before abort(), which can emit
        // finished at once.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

// The project is only searched for packages of the same name; nothing here adds to it. New
// packages are announced through subsystemCreated instead. With a null project the name searches
// are skipped.
void DomainAuthor::setProject(const RhapsodyProject::Ptr &newProject)
{
    project = newProject;
}

// The function receives the module's folder path when that folder already exists, and false stops
// the writing. Without a function, an existing folder is written into without asking.
void DomainAuthor::setOverwriteConfirmation(std::function<bool(const QString &)> confirm)
{
    confirmOverwrite = std::move(confirm);
}

QString DomainAuthor::moduleNameProblem(const QString &name)
{
    // The character check has to come first: after it the name is pure ASCII, so the length tested
    // below in characters is also its length in bytes.
    if (!isIdentifier(name))
        return QStringLiteral("Invalid module name: ") + name;
    // The name forms a folder and the file "<name>_PSM.idl"; file systems end at 255 bytes.
    if (name.size() > maxModuleNameLength)
        return QStringLiteral("Invalid module name: longer than %1 characters: %2...")
            .arg(maxModuleNameLength)
            .arg(name.left(40));
    return QString();
}

// Common gate of the add methods. The caller works out the problem text before the call, but a
// missing run is reported in preference to it, so one refused addition gives one error.
bool DomainAuthor::canAdd(const QString &problem)
{
    if (!m_activeSubsystem)
        return fail(QStringLiteral("No active subsystem - call createSkeletonSubsystem first"));
    // fail() is reached only with a text to report and returns false, so the result is true
    // exactly when nothing was reported.
    return problem.isEmpty() || fail(problem);
}

// Returns false so that callers can report and leave in one statement. The text is stored before
// the signal goes out, which lets a slot read it from the object. Successful calls here do not
// clear it, so it describes the latest failure and not the latest call.
bool DomainAuthor::fail(const QString &error)
{
    m_lastError = error;
    emit errorOccurred(m_lastError);
    return false;
}

// Each call gives a new random identifier, in upper case after the prefix "GUID ". Building the
// same module twice therefore gives objects with different GUIDs, and links have to be made with
// the GUIDs of the same build.
QString DomainAuthor::generateGuid()
{
    return QStringLiteral("GUID ") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The parameter is a copy, so replacing in place leaves the caller's text alone. "in transit-fast"
// becomes "L_in_transit_fast"; characters other than spaces and hyphens pass unchanged, so the
// result is not sure to be an identifier.
QString DomainAuthor::toLiteralName(QString name)
{
    return QStringLiteral("L_") + name.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
}

// Same replacements as in toLiteralName, with the name wrapped on both ends: "track quality"
// becomes "T_track_qualityType".
QString DomainAuthor::toEnumTypeName(QString name)
{
    return QStringLiteral("T_") + name.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'))
           + QStringLiteral("Type");
}

// The model keeps the enumerators' plain names; the keyword escape exists only in the IDL text.
// The stereotype corresponds to the @appendable line that enumerationIdl writes, so the two should
// change together.
RhapsodyType::Ptr DomainAuthor::createEnumerationType(const DomainModule::Enumeration &enumeration)
{
    auto type = std::make_shared<RhapsodyType>();
    type->name = enumeration.name;
    type->guid = generateGuid();
    type->description = enumeration.description;
    type->setKind(TypeKind::Enumeration);
    type->addStereotype(QStringLiteral("appendable"));
    for (const DomainModule::EnumerationValue &value : enumeration.values)
        type->addLiteral(value.name);
    return type;
}

// Gets no "appendable" stereotype, in line with typedefIdl, which writes no annotation.
RhapsodyType::Ptr DomainAuthor::createTypedefType(const DomainModule::Typedef &typedefRecord)
{
    auto type = std::make_shared<RhapsodyType>();
    type->name = typedefRecord.name;
    type->guid = generateGuid();
    type->description = typedefRecord.description;
    type->setKind(TypeKind::Typedef);
    type->baseType = typedefRecord.baseType;
    return type;
}

RhapsodyClass::Ptr DomainAuthor::createStructureClass(const DomainModule::Structure &structure)
{
    auto block = std::make_shared<RhapsodyClass>();
    block->name = structure.name;
    block->guid = generateGuid();
    block->description = structure.description;
    block->addStereotype(QStringLiteral("appendable"));
    if (structure.isAbstract)
        block->modifier = ClassModifier::Abstract;
    for (const DomainModule::Attribute &record : structure.attributes) {
        auto attribute = std::make_shared<RhapsodyAttribute>();
        attribute->name = record.name;
        attribute->guid = generateGuid();
        attribute->description = record.description;
        // The type is stored by its text alone, with the second argument left empty, so a member
        // may use a type that is declared later or in another module.
        attribute->type = TypeReference(record.type, QString());
        // Key and optional are independent marks; both can stand on one attribute, as structureIdl
        // can write both annotations.
        if (record.key)
            attribute->addStereotype(QStringLiteral("key"));
        if (record.optional)
            attribute->addStereotype(QStringLiteral("optional"));
        block->addAttribute(attribute);
    }
    return block;
}

RhapsodyUseCase::Ptr DomainAuthor::createUseCase(const DomainModule::UseCase &record)
{
    auto useCase = std::make_shared<RhapsodyUseCase>();
    useCase->name = record.name;
    useCase->guid = generateGuid();
    useCase->description = record.description;
    // The steps become part of the description, numbered from 1: "Plan" and "Fly" are added as "1.
    // Plan" and "2. Fly". The number is filled in before the step, so a "%1" in the step's own
    // text stays as written. Actors are not handled here but by linkActors, once their GUIDs are
    // known.
    if (!record.steps.isEmpty()) {
        useCase->description += QStringLiteral("\n\nSteps:\n");
        for (int i = 0; i < record.steps.size(); ++i)
            useCase->description += QStringLiteral("%1. %2\n").arg(i + 1).arg(record.steps.at(i));
    }
    return useCase;
}

RhapsodyActor::Ptr DomainAuthor::createActor(const QString &name)
{
    auto actor = std::make_shared<RhapsodyActor>();
    actor->name = name;
    actor->guid = generateGuid();
    return actor;
}

RhapsodySubsystem::Ptr DomainAuthor::createSkeletonSubsystem(const QString &name, const QString &description, bool isPim)
{
    // Asking again for the open package continues the run: its content stays, the description and
    // isPim of this call are ignored, and no signal is sent. Any other valid, unused name replaces
    // the open run without writing its files.
    if (m_activeSubsystem && m_activeSubsystem->name == name) {
        qDebug() << "DomainAuthor: Reusing existing subsystem:" << name;
        return m_activeSubsystem;
    }

    // A refused name ends the run in progress too, so that the additions meant for the refused
    // package fail instead of landing in the previous one.
    QString problem = moduleNameProblem(name);
    if (problem.isEmpty() && project && project->findSubsystem(name))
        problem = alreadyInProject(name);
    if (!problem.isEmpty()) {
        // The run is cleared before the error is reported, so a slot on errorOccurred already
        // finds no open package.
        m_activeSubsystem.reset();
        m_currentModule = DomainModule();
        fail(problem);
        return nullptr;
    }

    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = name;
    package->guid = generateGuid();
    package->description = description;
    package->addStereotype(QStringLiteral("domain"));
    package->addStereotype(isPim ? QStringLiteral("pim") : QStringLiteral("psm"));
    m_activeSubsystem = package;

    // The record starts empty together with the package. A leftover from the previous run would
    // otherwise be written into this module's IDL file.
    m_currentModule = DomainModule();
    m_currentModule.name = name;
    m_currentModule.description = description;

    qDebug() << "DomainAuthor: Created skeleton subsystem:" << name;
    // Sent when package and record are both in place, so a slot may begin adding at once. The
    // package is still empty here; what follows is announced piece by piece through elementAdded.
    emit subsystemCreated(m_activeSubsystem);
    return m_activeSubsystem;
}

bool DomainAuthor::addEnumeration(const DomainModule::Enumeration &enumeration)
{
    if (!canAdd(enumerationProblem(enumeration)))
        return false;
    // Package and record have to grow together: listeners get the package, while finalizeSubsystem
    // writes its files from the record alone. The signal comes last so that a slot sees both up to
    // date.
    m_activeSubsystem->addType(createEnumerationType(enumeration));
    m_currentModule.enumerations.append(enumeration);
    qDebug() << "DomainAuthor: Added enumeration:" << enumeration.name << "with" << enumeration.values.size() << "values";
    emit elementAdded(m_activeSubsystem, QStringLiteral("enumeration"), enumeration.name);
    return true;
}

bool DomainAuthor::addStructure(const DomainModule::Structure &structure)
{
    if (!canAdd(structureProblem(structure)))
        return false;
    // The class has to be in the package before a relationship names it, because addRelationship
    // looks up both ends among the classes already added.
    m_activeSubsystem->addClass(createStructureClass(structure));
    m_currentModule.structures.append(structure);
    qDebug() << "DomainAuthor: Added structure:" << structure.name << "with" << structure.attributes.size() << "attributes";
    emit elementAdded(m_activeSubsystem, QStringLiteral("structure"), structure.name);
    return true;
}

// A topic gets no model object. It lives only in the record, from which topicsIdl makes a string
// constant, though listeners are told about it like any other element.
bool DomainAuthor::addTopic(const DomainModule::Topic &topic)
{
    if (!canAdd(topicProblem(topic)))
        return false;
    m_currentModule.topics.append(topic);
    qDebug() << "DomainAuthor: Added topic:" << topic.name << "(" << topic.pattern << ") -> " << topic.structType;
    emit elementAdded(m_activeSubsystem, QStringLiteral("topic"), topic.name);
    return true;
}

bool DomainAuthor::addUseCase(const DomainModule::UseCase &record)
{
    // The empty text means there is nothing to check but the open run: names of use cases and
    // actors go into the model and the README, not into IDL or a path.
    if (!canAdd(QString()))
        return false;

    // Actors are shared between use cases by name. If an earlier use case brought in Pilot and
    // this one lists Pilot and Tower, only Tower is created.
    QMap<QString, QString> actorGuids;
    for (const RhapsodyActor::Ptr &actor : m_activeSubsystem->actors) {
        if (actor)
            actorGuids.insert(actor->name, actor->guid);
    }
    for (const QString &actorName : record.actors) {
        if (actorGuids.contains(actorName))
            continue;
        const RhapsodyActor::Ptr actor = createActor(actorName);
        m_activeSubsystem->addActor(actor);
        // Entering the new actor at once also covers a name listed twice in the same record, which
        // would otherwise create two actors.
        actorGuids.insert(actorName, actor->guid);
    }

    const RhapsodyUseCase::Ptr useCase = createUseCase(record);
    m_activeSubsystem->addUseCase(useCase);
    // Has to follow the creation of the actors and of the use case, since it joins them by GUID
    // and searches the package for each actor.
    linkActors(m_activeSubsystem, useCase, record.actors, actorGuids);

    m_currentModule.useCases.append(record);
    qDebug() << "DomainAuthor: Added use case:" << record.name << "with" << record.steps.size() << "steps"
             << "and" << record.actors.size() << "actors";
    emit elementAdded(m_activeSubsystem, QStringLiteral("useCase"), record.name);
    return true;
}

bool DomainAuthor::addInteraction(const DomainModule::Interaction &record)
{
    if (!canAdd(QString()))
        return false;

    auto interaction = std::make_shared<RhapsodyInteraction>();
    interaction->name = record.name;
    interaction->guid = generateGuid();
    interaction->description = record.description;

    // Lifelines follow the order of first mention, sender before receiver: messages A to B and
    // then B to C give A, B, C. A message from a participant to itself adds one lifeline.
    QStringList participants;
    for (const DomainModule::Message &message : record.messages) {
        for (const QString &participant : {message.from, message.to}) {
            if (participants.contains(participant))
                continue;
            participants.append(participant);
            auto lifeline = std::make_shared<RhapsodyLifeline>();
            lifeline->name = participant;
            lifeline->guid = generateGuid();
            lifeline->represents = participant;
            interaction->lifelines.append(lifeline);
        }
    }
    // Numbers start at 1 and follow the order of the list, so the order in the record is the order
    // in the diagram.
    int sequence = 0;
    for (const DomainModule::Message &text : record.messages) {
        auto message = std::make_shared<RhapsodyMessage>();
        message->name = text.message;
        message->guid = generateGuid();
        message->from = text.from;
        message->to = text.to;
        message->message = text.message;
        message->topic = text.topic;
        message->sequenceNumber = ++sequence;
        message->type = QStringLiteral("async");
        interaction->messages.append(message);
    }
    m_activeSubsystem->addInteraction(interaction);

    m_currentModule.interactions.append(record);
    qDebug() << "DomainAuthor: Added interaction:" << record.name << "with" << interaction->lifelines.size()
             << "lifelines" << "and" << interaction->messages.size() << "messages";
    emit elementAdded(m_activeSubsystem, QStringLiteral("interaction"), record.name);
    return true;
}

bool DomainAuthor::addRelationship(const DomainModule::Relationship &relationship)
{
    if (!canAdd(QString()))
        return false;
    // Only classes of the open package are searched, so both structures must have been added
    // before. An enumeration cannot be an end. When both are missing, only the source is reported.
    const RhapsodyClass::Ptr source = lastClassNamed(m_activeSubsystem, relationship.source);
    const RhapsodyClass::Ptr target = lastClassNamed(m_activeSubsystem, relationship.target);
    if (!source)
        return fail(QStringLiteral("Source class not found: ") + relationship.source);
    if (!target)
        return fail(QStringLiteral("Target class not found: ") + relationship.target);

    const RhapsodyClass::AssociationInfo info = associationFor(relationship, target);
    // The association is stored with the source class alone; the target is known to it by GUID.
    source->addAssociation(info);

    m_currentModule.relationships.append(relationship);
    // The bracket shows source and target multiplicity side by side and not a range: "[1..*]"
    // means one source and many targets.
    qDebug() << "DomainAuthor: Added"
             << (relationship.type.isEmpty() ? QStringLiteral("association") : relationship.type) << ":"
             << relationship.source << "-->" << relationship.target << "[" << info.sourceMultiplicity << ".."
             << info.multiplicity << "]";
    emit elementAdded(m_activeSubsystem, QStringLiteral("relationship"),
                      relationship.source + QStringLiteral(" \u2192 ") + relationship.target);
    return true;
}

bool DomainAuthor::finalizeSubsystem(const QDir &outputDir)
{
    if (!m_activeSubsystem)
        return fail(QStringLiteral("No active subsystem to finalize"));

    qDebug() << "DomainAuthor: Finalizing subsystem:" << m_currentModule.name;
    qDebug() << "  - Enumerations:" << m_currentModule.enumerations.size();
    qDebug() << "  - Structures:" << m_currentModule.structures.size();
    qDebug() << "  - Relationships:" << m_currentModule.relationships.size();
    qDebug() << "  - Topics:" << m_currentModule.topics.size();
    qDebug() << "  - Use Cases:" << m_currentModule.useCases.size();

    // The writer gets a copy: a slot reached from its signals may start a new run.
    const DomainModule module = m_currentModule;
    // A failure leaves the run open with all its content, so the caller can try again, for
    // instance with another folder. A README that could not be written does not count as failure
    // and closes the run.
    if (!writeModuleFiles(module, outputDir))
        return false;
    m_activeSubsystem.reset();
    m_currentModule = DomainModule();
    return true;
}

// Builds the whole package in one go and announces it once, when it is filled, without any
// elementAdded. An open run is not touched. Names are not checked here; writeModuleFiles does that
// before it calls.
RhapsodySubsystem::Ptr DomainAuthor::createSubsystemFromModule(const DomainModule &module)
{
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = module.name;
    package->guid = generateGuid();
    package->description = module.description;
    package->addStereotype(QStringLiteral("domain"));
    package->addStereotype(QStringLiteral("psm"));

    for (const DomainModule::Enumeration &enumeration : module.enumerations)
        package->addType(createEnumerationType(enumeration));
    for (const DomainModule::Typedef &typedefRecord : module.typedefs)
        package->addType(createTypedefType(typedefRecord));
    for (const DomainModule::Structure &structure : module.structures)
        package->addClass(createStructureClass(structure));

    // Comes after the structures because both ends are looked up among the package's classes. A
    // relationship with an unknown end is left out without an error, unlike in addRelationship.
    for (const DomainModule::Relationship &relationship : module.relationships) {
        const RhapsodyClass::Ptr source = lastClassNamed(package, relationship.source);
        const RhapsodyClass::Ptr target = lastClassNamed(package, relationship.target);
        if (source && target)
            source->addAssociation(associationFor(relationship, target));
    }

    // Actors in order of first mention, so the package is the same on every run.
    QStringList actorNames;
    for (const DomainModule::UseCase &useCase : module.useCases) {
        for (const QString &actorName : useCase.actors) {
            if (!actorNames.contains(actorName))
                actorNames.append(actorName);
        }
    }
    // Only for lookup: a QMap is sorted by key, so going through it would put the actors in
    // alphabetical order instead of the order kept in actorNames.
    QMap<QString, QString> actorGuids;
    for (const QString &actorName : actorNames) {
        const RhapsodyActor::Ptr actor = createActor(actorName);
        package->addActor(actor);
        actorGuids.insert(actorName, actor->guid);
    }
    // All actors exist by now, so linkActors finds a GUID for each name a use case lists.
    for (const DomainModule::UseCase &record : module.useCases) {
        const RhapsodyUseCase::Ptr useCase = createUseCase(record);
        package->addUseCase(useCase);
        linkActors(package, useCase, record.actors, actorGuids);
    }

    emit subsystemCreated(package);
    return package;
}

bool DomainAuthor::writeModuleFiles(const DomainModule &module, const QDir &outputDir)
{
    // All names are checked before the first path is formed, so a refused module leaves the disk
    // untouched.
    const QString problem = moduleProblem(module);
    if (!problem.isEmpty())
        return fail(problem);
    // True when the module belongs to the open run. Its package was already built and announced by
    // createSkeletonSubsystem, so a package of this name in the project is no conflict and none is
    // built below.
    const bool ownPackage = m_activeSubsystem && m_activeSubsystem->name == module.name;
    // The project would refuse a second package of this name; say so before writing anything.
    if (!ownPackage && project && project->findSubsystem(module.name))
        return fail(alreadyInProject(module.name));

    // For a module named Nav the results are Nav/IDL/Nav_PSM.idl and Nav/README.md inside the
    // output folder.
    const QString modulePath = outputDir.absoluteFilePath(module.name);
    const QDir moduleDir(modulePath);
    const QString idlPath = moduleDir.absoluteFilePath(QStringLiteral("IDL"));
    // A link would carry the files out of the output folder, wherever it points.
    for (const QString &path : {modulePath, idlPath}) {
        if (QFileInfo(path).isSymLink())
            return fail(QStringLiteral("Not writing through a link: ") + path);
    }
    // The question is asked only for an existing folder and before anything is created or
    // replaced, so a refusal leaves the old files as they were.
    const QFileInfo existing(modulePath);
    if (existing.isDir() && confirmOverwrite && !confirmOverwrite(modulePath))
        return fail(QStringLiteral("Module folder already exists and was kept: ") + modulePath);

    if (!existing.isDir() && !QDir().mkpath(modulePath))
        return fail(QStringLiteral("Failed to create directory: ") + modulePath);
    // mkpath also succeeds when the folder is already there, so a second export into the same
    // module folder works.
    if (!QDir().mkpath(idlPath))
        return fail(QStringLiteral("Failed to create IDL directory: ") + idlPath);

    const QString idlFile = QDir(idlPath).absoluteFilePath(module.name + QStringLiteral("_PSM.idl"));
    // Each result has its own case and there is no default, so compilers can warn when
    // FileReplacer gains another result that is not handled here.
    switch (FileReplacer::write(idlFile, generatePsmIdl(module).toUtf8())) {
    case FileReplacer::Result::Written:
        break;
    case FileReplacer::Result::OpenFailed:
        return fail(QStringLiteral("Failed to open file for writing: ") + idlFile);
    case FileReplacer::Result::WriteFailed:
        return fail(QStringLiteral("Failed to write file: ") + idlFile);
    }

    // Waits until the IDL file is written, so that a failed export does not announce a package to
    // listeners.
    if (!ownPackage)
        createSubsystemFromModule(module);

    // The IDL file is the module; a README that cannot be written is reported but fails nothing.
    const QString readmeFile = moduleDir.absoluteFilePath(QStringLiteral("README.md"));
    switch (FileReplacer::write(readmeFile, readmeText(module).toUtf8())) {
    case FileReplacer::Result::Written:
        break;
    // The return value of fail() is dropped in both error cases, so the method goes on. Listeners
    // can get errorOccurred and then moduleSaved from the same call, and must not take the error
    // as the end of it.
    case FileReplacer::Result::OpenFailed:
        fail(QStringLiteral("Failed to open file for writing: ") + readmeFile);
        break;
    case FileReplacer::Result::WriteFailed:
        fail(QStringLiteral("Failed to write file: ") + readmeFile);
        break;
    }

    // Carries the module's folder, not the path of the IDL file.
    emit moduleSaved(modulePath);
    return true;
}

QString DomainAuthor::formatDocComment(const QString &text, int indent)
{
    const QString prefix = QString(qMax(0, indent), QLatin1Char(' ')) + QStringLiteral("* ");
    QString result;
    // Every line of the text gets its own prefix, and the result always ends with a line feed. An
    // empty text still gives one line, holding just the prefix, so the comment is never left
    // without a body.
    for (QString part : text.split(QLatin1Char('\n'))) {
        // A "*/" in the text would end the comment and let the rest be read as IDL.
        part = part.trimmed().replace(QStringLiteral("*/"), QStringLiteral("* /"));
        result += prefix + part + QLatin1Char('\n');
    }
    return result;
}

namespace {

// A documentation comment whose opening line stands at `indent`, its lines one further in.
QString docBlock(const QString &text, int indent)
{
    const QString opening(indent, QLatin1Char(' '));
    return opening + QStringLiteral("/**\n") + DomainAuthor::formatDocComment(text, indent) + opening + QStringLiteral(" */\n");
}

QString typedefIdl(const DomainModule::Typedef &typedefRecord)
{
    // The name is written without escape, because typeNameProblem has already refused type names
    // that are keywords.
    return docBlock(typedefRecord.description, 3) + QStringLiteral("   typedef ") + typedefRecord.baseType
           + QLatin1Char(' ') + typedefRecord.name + QStringLiteral(";\n\n");
}

QString enumerationIdl(const DomainModule::Enumeration &enumeration)
{
    QString idl = docBlock(enumeration.description, 3);
    idl += QStringLiteral("   @appendable\n   enum ") + enumeration.name + QStringLiteral("\n   {\n");
    // Runs by index because a comma follows every enumerator except the last: three values give
    // two commas.
    for (int i = 0; i < enumeration.values.size(); ++i) {
        const DomainModule::EnumerationValue &value = enumeration.values.at(i);
        if (!value.description.isEmpty())
            idl += docBlock(value.description, 6);
        idl += QStringLiteral("      ") + idlName(value.name);
        if (i + 1 < enumeration.values.size())
            idl += QLatin1Char(',');
        idl += QLatin1Char('\n');
    }
    idl += QStringLiteral("   };\n\n");
    return idl;
}

QString structureIdl(const DomainModule::Structure &structure)
{
    QString idl = docBlock(structure.description, 3);
    idl += QStringLiteral("   @appendable\n   struct ") + structure.name;
    if (!structure.baseType.isEmpty())
        idl += QStringLiteral(" : ") + structure.baseType;
    idl += QStringLiteral("\n   {\n");
    for (const DomainModule::Attribute &attribute : structure.attributes) {
        if (!attribute.description.isEmpty())
            idl += docBlock(attribute.description, 6);
        // Annotations apply to the member that follows them, so they have to be written before its
        // type and name.
        if (attribute.key)
            idl += QStringLiteral("      @key\n");
        if (attribute.optional)
            idl += QStringLiteral("      @optional\n");
        idl += QStringLiteral("      ") + attribute.type + QLatin1Char(' ') + idlName(attribute.name) + QStringLiteral(";\n\n");
    }
    idl += QStringLiteral("   };\n\n");
    return idl;
}

QString topicsIdl(const DomainModule &module)
{
    if (module.topics.isEmpty())
        return QString();
    const QString quote = QStringLiteral("\"");
    QString idl = QStringLiteral("   // Topic Names\n\n");
    for (const DomainModule::Topic &topic : module.topics) {
        // Put together by hand instead of through docBlock, because the pattern line has to go in
        // before the comment closes.
        idl += QStringLiteral("   /**\n") + DomainAuthor::formatDocComment(topic.description, 3);
        idl += QStringLiteral("    * Pattern: ") + QString(topic.pattern).replace(QStringLiteral("*/"), QStringLiteral("* /"))
               + QLatin1Char('\n');
        idl += QStringLiteral("    */\n");
        // The topic's name becomes the constant, while its value comes from module and struct
        // type: topic Tracks with type C_Track in module Nav gives the constant Tracks with the
        // text "Nav/C_Track".
        idl += QStringLiteral("   const string ") + idlName(topic.name) + QStringLiteral(" = ") + quote + module.name + QLatin1Char('/')
               + topic.structType + quote + QStringLiteral(";\n\n");
    }
    return idl;
}

enum DeclarationKind { TypedefKind, EnumerationKind, StructureKind };

// One type waiting to be written. The index points into the list that belongs to its kind, so it
// holds only as long as the module's lists stay unchanged.
struct Declaration
{
    DeclarationKind kind;
    int index;
    QString name;
    QStringList uses; // names of the module's types it refers to
};

// The module's typedefs, enumerations and structures in that order, each with the names of
// the module's own types it uses.
QList<Declaration> declarationsOf(const DomainModule &module)
{
    // All names are gathered before any use is examined, so that a typedef can be found to depend
    // on a structure that comes later in the module.
    QSet<QString> localTypes;
    for (const DomainModule::Typedef &typedefRecord : module.typedefs)
        localTypes.insert(typedefRecord.name);
    for (const DomainModule::Enumeration &enumeration : module.enumerations)
        localTypes.insert(enumeration.name);
    for (const DomainModule::Structure &structure : module.structures)
        localTypes.insert(structure.name);
    // Keeps the names a declaration has to wait for, each once. Built-in types and types of other
    // modules drop out, since they would never be declared here. The type's own name is left out
    // too, or a structure holding a sequence of itself would wait for itself.
    const auto localUses = [&localTypes](const QStringList &typeTexts, const QString &self) {
        QStringList uses;
        for (const QString &typeText : typeTexts) {
            for (const QString &name : identifiersOf(typeText)) {
                if (name != self && localTypes.contains(name) && !uses.contains(name))
                    uses << name;
            }
        }
        return uses;
    };
    QList<Declaration> declarations;
    for (int i = 0; i < module.typedefs.size(); ++i) {
        const DomainModule::Typedef &typedefRecord = module.typedefs.at(i);
        declarations.append({TypedefKind, i, typedefRecord.name, localUses({typedefRecord.baseType}, typedefRecord.name)});
    }
    // Enumerations refer to no other type, so their list of uses is empty and they are ready at
    // any time.
    for (int i = 0; i < module.enumerations.size(); ++i)
        declarations.append({EnumerationKind, i, module.enumerations.at(i).name, {}});
    for (int i = 0; i < module.structures.size(); ++i) {
        const DomainModule::Structure &structure = module.structures.at(i);
        // The base type counts as a use like any member type, because a base has to be declared
        // before the structure that extends it. An empty base adds no names.
        QStringList typeTexts{structure.baseType};
        for (const DomainModule::Attribute &attribute : structure.attributes)
            typeTexts << attribute.type;
        declarations.append({StructureKind, i, structure.name, localUses(typeTexts, structure.name)});
    }
    return declarations;
}

} // namespace

QString DomainAuthor::generatePsmIdl(const DomainModule &module) const
{
    // Module Nav gets the guard NAV_PSM__IDL, which keeps its content from being read twice when
    // several modules include it.
    const QString guard = module.name.toUpper() + QStringLiteral("_PSM__IDL");
    const QString quote = QStringLiteral("\"");
    QString idl;
    idl += QStringLiteral("#ifndef ") + guard + QLatin1Char('\n');
    idl += QStringLiteral("#define ") + guard + QStringLiteral("\n\n");
    idl += QStringLiteral("#include \"LDM_Primitive_PSM.idl\"\n");
    idl += QStringLiteral("#include \"LDM_Common_PSM.idl\"\n");
    // Follows the naming of the files that writeModuleFiles produces, so dependency Route becomes
    // an include of Route_PSM.idl.
    for (const QString &dependency : module.dependencies)
        idl += QStringLiteral("#include ") + quote + dependency + QStringLiteral("_PSM.idl") + quote + QLatin1Char('\n');
    idl += QLatin1Char('\n');
    idl += QStringLiteral("/**\n * IDL, Version 4.2\n * DDS-XTypes, Version 1.3\n */\n\n");
    idl += QStringLiteral("/**\n") + formatDocComment(module.description, 3) + QStringLiteral(" */\n");
    // Between "P_" and "_PSM" even a keyword is harmless, which is why moduleNameProblem does not
    // test for one: a module named string becomes P_string_PSM.
    idl += QStringLiteral("module P_") + module.name + QStringLiteral("_PSM\n{\n");

    // Typedefs, enumerations and structures in that order, except that a declaration another
    // one uses is moved before it: IDL knows a name only after its declaration.
    QList<Declaration> pending = declarationsOf(module);
    QSet<QString> structureNames;
    for (const DomainModule::Structure &structure : module.structures)
        structureNames.insert(structure.name);
    // Names the text already knows, whether by a full declaration or only by a forward one.
    QSet<QString> declared;
    int previousKind = -1;
    while (!pending.isEmpty()) {
        // Stays 0 when no declaration is ready, which happens when the remaining types depend on
        // each other in a circle. The first one is then taken anyway; since every pass removes one
        // entry, the loop comes to an end.
        int next = 0;
        for (int i = 0; i < pending.size(); ++i) {
            const QStringList &uses = pending.at(i).uses;
            // The search starts from the front each time, so the original order is kept wherever
            // the uses allow it. If typedef T_List is a sequence of structure C_Leg, C_Leg is
            // written first and T_List right after it. A declaration without uses is always ready.
            if (std::all_of(uses.begin(), uses.end(), [&declared](const QString &name) { return declared.contains(name); })) {
                next = i;
                break;
            }
        }
        const Declaration declaration = pending.takeAt(next);
        // Types that use each other: the structures still missing are declared ahead, which
        // serves the uses IDL allows before the definition (in sequences).
        QString forward;
        // Adds something only when a circle was broken, as all uses are declared otherwise. If C_A
        // holds a sequence of C_B and C_B one of C_A, the result is "struct C_B;", then C_A, then
        // C_B in full. Marking the name as declared keeps it from being announced twice.
        for (const QString &name : declaration.uses) {
            if (!declared.contains(name) && structureNames.contains(name)) {
                forward += QStringLiteral("   struct ") + name + QStringLiteral(";\n\n");
                declared.insert(name);
            }
        }
        // A heading is written whenever the kind changes, so one may appear again after a type was
        // moved forward. The starting value -1 equals no kind, which gives the first declaration
        // its heading.
        if (declaration.kind != previousKind) {
            idl += declaration.kind == TypedefKind      ? QStringLiteral("   // Type Definitions\n\n")
                   : declaration.kind == EnumerationKind ? QStringLiteral("   // Enumerations\n\n")
                                                         : QStringLiteral("   // Structures\n\n");
            previousKind = declaration.kind;
        }
        idl += forward;
        declared.insert(declaration.name);

        if (declaration.kind == TypedefKind)
            idl += typedefIdl(module.typedefs.at(declaration.index));
        else if (declaration.kind == EnumerationKind)
            idl += enumerationIdl(module.enumerations.at(declaration.index));
        else
            idl += structureIdl(module.structures.at(declaration.index));
    }

    idl += topicsIdl(module);
    idl += QStringLiteral("};\n\n#endif // ") + guard + QLatin1Char('\n');
    return idl;
}

void DomainAuthor::fetchUrl(const QString &address)
{
    const QUrl url(address, QUrl::TolerantMode);
    // Checked before the running fetch is touched, so a refused address does not cancel it. An
    // address without a scheme, such as "docs/page.html", has an empty one here and is refused as
    // well.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        fail(QStringLiteral("Only http and https addresses can be fetched: ") + address);
        return;
    }

    if (currentReply) {
        QNetworkReply *previous = currentReply;
        // An abort that finishes the reply at once is reported by onFetchFinished as a failure.
        previous->abort();
        previous->disconnect(this);
        // True only if abort() did not already lead to onFetchFinished, which clears the member
        // and schedules the deletion itself. Otherwise both are done here.
        if (currentReply == previous) {
            currentReply = nullptr;
            previous->deleteLater();
        }
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(fetchUserAgent));
    request.setRawHeader("Accept", fetchAccept);
    request.setTransferTimeout(fetchTimeoutMs);

    QNetworkReply *reply = networkManager->get(request);
    currentReply = reply;
    connect(reply, &QNetworkReply::finished, this, &DomainAuthor::onFetchFinished);
    // Both figures are needed: total stops an oversized page as soon as its length is announced,
    // while received catches one whose length is unknown, reported as -1. The property is set
    // before abort(), because onFetchFinished may run during that call.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
        if (received > maxFetchBytes || total > maxFetchBytes) {
            reply->setProperty(tooLargeProperty, true);
            reply->abort();
        }
    });
}

void DomainAuthor::onFetchFinished()
{
    // A reply that is no longer the current one (replaced, or already handled) changes nothing.
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!currentReply || (reply && reply != currentReply))
        return;
    reply = currentReply;
    // Cleared before any signal goes out, so a slot can start the next fetch at once without
    // aborting this finished one.
    currentReply = nullptr;
    // Deletion is put off until control returns to the event loop: the reply may be in the middle
    // of its own signal, and its data is still read below.
    reply->deleteLater();

    // Has to come before the general error test, because an aborted reply carries an error too and
    // would be reported with the less helpful text of a cancelled operation.
    if (reply->property(tooLargeProperty).toBool()) {
        fail(QStringLiteral("Page larger than 2 MiB not fetched: ") + reply->url().toString());
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(reply->errorString());
        return;
    }

    QString content = QString::fromUtf8(reply->readAll());
    const QString contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    // A body starting with "<" is treated as HTML even when the header says otherwise, so XML
    // loses its tags too. Other text is passed on as it came, without trimming.
    if (contentType.contains(QLatin1String("html"), Qt::CaseInsensitive) || content.trimmed().startsWith(QLatin1Char('<')))
        content = htmlToText(content);
    // Stored before the signal, so that a slot finds the same text in the object.
    fetchedContent = content;
    emit fetchComplete(content);
}

QString DomainAuthor::htmlToText(const QString &html)
{
    using Option = QRegularExpression::PatternOption;
    // The shortest match ends at the first closing tag, so text between two scripts survives. The
    // dot has to match line feeds because scripts usually span several lines.
    static const QRegularExpression script(QStringLiteral("<script[^>]*>.*?</script>"),
                                           Option::CaseInsensitiveOption | Option::DotMatchesEverythingOption);
    static const QRegularExpression style(QStringLiteral("<style[^>]*>.*?</style>"),
                                          Option::CaseInsensitiveOption | Option::DotMatchesEverythingOption);
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"), Option::CaseInsensitiveOption);
    static const QRegularExpression paragraphEnd(QStringLiteral("</p>"), Option::CaseInsensitiveOption);
    static const QRegularExpression divEnd(QStringLiteral("</div>"), Option::CaseInsensitiveOption);
    static const QRegularExpression itemEnd(QStringLiteral("</li>"), Option::CaseInsensitiveOption);
    static const QRegularExpression headingEnd(QStringLiteral("</h[1-6]>"), Option::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    static const QRegularExpression emptyLines(QStringLiteral("\n\\s*\n\\s*\n"));

    // The order of the steps matters. Scripts and styles go first, with their content, since
    // removing tags alone would leave their code as text. Closing tags that end a line become line
    // feeds before the remaining tags vanish. Entities come after that, so that "&lt;b&gt;" ends
    // up as visible text. "<p>Speed&nbsp;&lt; 5</p><p>Next</p>" gives "Speed < 5", a blank line
    // and "Next".
    QString text = html;
    text.remove(script);
    text.remove(style);
    text.replace(lineBreak, QStringLiteral("\n"));
    text.replace(paragraphEnd, QStringLiteral("\n\n"));
    text.replace(divEnd, QStringLiteral("\n"));
    text.replace(itemEnd, QStringLiteral("\n"));
    text.replace(headingEnd, QStringLiteral("\n\n"));
    text.remove(tag);
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    // Joins spaces and tabs only. Line feeds must survive for the next step, which shortens longer
    // runs of empty lines to a single one.
    text.replace(blanks, QStringLiteral(" "));
    text.replace(emptyLines, QStringLiteral("\n\n"));
    return text.trimmed();
}

} // namespace quillmar
