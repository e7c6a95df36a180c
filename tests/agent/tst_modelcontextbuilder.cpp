// Markdown descriptions of the model for the assistant.

#include "agent/ModelContextBuilder.h"
#include "model/LdmPatternDetector.h"
#include "model/RhapsodyActor.h"
#include "model/RhapsodyType.h"
#include "model/RhapsodyUseCase.h"

#include "TestSupport.h"

#include <QTest>

using namespace quillmar;

namespace {

// Checks, by exact text, the Markdown that ModelContextBuilder writes for projects, packages,
// blocks and other model elements. The helpers build small models in memory with names and GUIDs
// derived from their arguments, so expected strings can be written out by hand. Each test links
// the elements, passes one of them to a fresh builder and compares the result, and a few also read
// the builder's public elementCount. The tests with data rows probe the limits on listed blocks
// and description length. The pattern test also attaches a detector, which keeps its results
// between calls, so its steps depend on their order.
RhapsodyProject::Ptr makeProject(const QString &name)
{
    auto project = std::make_shared<RhapsodyProject>();
    project->name = name;
    project->guid = QStringLiteral("GUID project-") + name;
    return project;
}

RhapsodySubsystem::Ptr makePackage(const QString &name)
{
    auto package = std::make_shared<RhapsodySubsystem>();
    package->name = name;
    package->guid = QStringLiteral("GUID package-") + name;
    return package;
}

// Gives the block attributes a0, a1 and so on, all of type T_Int32. The GUID comes from the name,
// so blocks in one model need distinct names if they are looked up by GUID.
RhapsodyClass::Ptr makeBlock(const QString &name, int attributes = 0)
{
    auto block = std::make_shared<RhapsodyClass>();
    block->name = name;
    block->guid = QStringLiteral("GUID block-") + name;
    for (int i = 0; i < attributes; ++i) {
        auto attribute = std::make_shared<RhapsodyAttribute>();
        attribute->name = QStringLiteral("a%1").arg(i);
        attribute->type.name = QStringLiteral("T_Int32");
        block->addAttribute(attribute);
    }
    return block;
}

// Only name, type and multiplicity are set. Tests that need a description add it to the returned
// object.
RhapsodyAttribute::Ptr makeAttribute(const QString &name, const QString &type, const QString &multiplicity)
{
    auto attribute = std::make_shared<RhapsodyAttribute>();
    attribute->name = name;
    attribute->type.name = type;
    attribute->multiplicity = multiplicity;
    return attribute;
}

// A package of `blocks` blocks and `others` types.
RhapsodySubsystem::Ptr mixedPackage(const QString &name, int blocks, int others)
{
    // The types are never expected by name in the overview; they only raise the total from which
    // the "more" line is worked out.
    RhapsodySubsystem::Ptr package = makePackage(name);
    // Gives P_B0, P_B1 and so on for the name P, the same pattern the overview test rebuilds for
    // its expected list. The name goes in first, so it must not contain a place marker such as %1,
    // which the second arg would replace.
    for (int i = 0; i < blocks; ++i)
        package->addClass(makeBlock(QStringLiteral("%1_B%2").arg(name).arg(i)));
    for (int i = 0; i < others; ++i) {
        auto type = std::make_shared<RhapsodyType>();
        type->name = QStringLiteral("%1_T%2").arg(name).arg(i);
        package->addType(type);
    }
    return package;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in order of declaration. A
// slot whose name ends in _data is not a test itself but supplies the rows for the slot of the
// same name without the suffix.
class TestModelContextBuilder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::failOnUnexpectedWarnings(); }
    // Runs before every test function and again before every data row, whereas initTestCase runs
    // once at the start. State reset here therefore cannot carry over from one row to the next.
    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    void nullGivesEmptyText()
    {
        ModelContextBuilder builder;
        // QString comparison treats null and empty strings as equal, so these checks require no
        // text at all, not even a heading, but accept either kind of empty string.
        QCOMPARE(builder.buildProjectContext(nullptr), QString());
        QCOMPARE(builder.buildDomainContext(nullptr), QString());
        QCOMPARE(builder.buildBlockContext(nullptr), QString());
        QCOMPARE(builder.buildElementContext(nullptr), QString());
        QCOMPARE(ModelContextBuilder::elementPath(nullptr), QString());
    }

    void minimalBlock()
    {
        // The project and package stay in local variables because the path is read through the
        // block's parents, which must still be alive when the text is built.
        RhapsodyProject::Ptr project = makeProject(QStringLiteral("Proj"));
        RhapsodySubsystem::Ptr package = makePackage(QStringLiteral("Pkg"));
        project->addSubsystem(package);
        RhapsodyClass::Ptr block = makeBlock(QStringLiteral("Block1"));
        package->addClass(block);
        ModelContextBuilder builder;
        QCOMPARE(builder.buildBlockContext(block),
                 QStringLiteral("# Block: Block1\n\n**Path:** Proj > Pkg > Block1\n**Type:** Block\n\n"));
    }

    // Newlines are treated differently in the two places: the block's own description keeps them,
    // while an attribute's is flattened to one line, since a newline would break the table row. An
    // empty description still gets its cell, so the columns stay aligned.
    void blockWithEverything()
    {
        RhapsodyClass::Ptr block = makeBlock(QStringLiteral("Engine"));
        block->stereotypes = QStringList{QStringLiteral("Entity"), QStringLiteral("Key")};
        block->description = QStringLiteral("Makes\nthe car go.");
        RhapsodyAttribute::Ptr speed = makeAttribute(QStringLiteral("speed"), QStringLiteral("T_Float"), QStringLiteral("1"));
        speed->description = QStringLiteral("in\nkm/h");
        block->addAttribute(speed);
        block->addAttribute(makeAttribute(QStringLiteral("gears"), QStringLiteral("Gear"), QStringLiteral("0..*")));
        ModelContextBuilder builder;
        QCOMPARE(builder.buildBlockContext(block),
                 QStringLiteral("# Block: Engine\n\n**Path:** Engine\n**Type:** Block\n"
                                "**Stereotypes:** \u00ABEntity, Key\u00BB\n"
                                "**Description:** Makes\nthe car go.\n\n"
                                "## Attributes\n\n"
                                "| Name | Type | Multiplicity | Description |\n"
                                "|------|------|--------------|-------------|\n"
                                "| speed | T_Float | 1 | in km/h |\n"
                                "| gears | Gear | 0..* |  |\n\n"));
        // Only the two attributes are counted here, not the block itself. In a domain context the
        // block counts as well.
        QCOMPARE(builder.elementCount, 2);
    }

    void overviewListsTenBlocks_data()
    {
        QTest::addColumn<int>("blocks");
        QTest::addColumn<int>("others");
        QTest::addColumn<int>("listed");
        QTest::addColumn<QString>("moreLine");
        // The remainder is the total minus 10, not minus the blocks listed: 12 + 30 - 10 = 32
        // here, and 3 + 30 - 10 = 23 in the next row although only 3 names appear. With 3 + 5 = 8
        // elements the line is left out.
        QTest::newRow("12 blocks, 30 others") << 12 << 30 << 10 << "- ... and 32 more\n";
        QTest::newRow("3 blocks, 30 others") << 3 << 30 << 3 << "- ... and 23 more\n";
        QTest::newRow("3 blocks, 5 others") << 3 << 5 << 3 << "";
    }

    void overviewListsTenBlocks()
    {
        QFETCH(int, blocks);
        QFETCH(int, others);
        QFETCH(int, listed);
        QFETCH(QString, moreLine);
        RhapsodyProject::Ptr project = makeProject(QStringLiteral("Proj"));
        project->addSubsystem(mixedPackage(QStringLiteral("P"), blocks, others));
        ModelContextBuilder builder;
        QString expected = QStringLiteral("# Project Overview\n\n**Project:** Proj\n\n## Domains\n\n### P\n");
        for (int i = 0; i < listed; ++i)
            expected += QStringLiteral("- P_B%1\n").arg(i);
        // The closing newline is the blank line that ends each package's section, present with or
        // without the "more" line.
        expected += moreLine + QStringLiteral("\n");
        QCOMPARE(builder.buildProjectContext(project), expected);
    }

    // A package's description follows its heading as plain text, while the project's gets a bold
    // label. Stereotypes are put in guillemets after the name for packages and blocks alike.
    void overviewWithDescriptionAndStereotypes()
    {
        RhapsodyProject::Ptr project = makeProject(QStringLiteral("Proj"));
        project->description = QStringLiteral("The vehicle.");
        RhapsodySubsystem::Ptr package = makePackage(QStringLiteral("Body"));
        package->stereotypes = QStringList{QStringLiteral("Domain")};
        package->description = QStringLiteral("Doors and windows.");
        RhapsodyClass::Ptr door = makeBlock(QStringLiteral("Door"));
        door->stereotypes = QStringList{QStringLiteral("Entity")};
        package->addClass(door);
        project->addSubsystem(package);
        ModelContextBuilder builder;
        QCOMPARE(builder.buildProjectContext(project),
                 QStringLiteral("# Project Overview\n\n**Project:** Proj\n**Description:** The vehicle.\n\n"
                                "## Domains\n\n### Body \u00ABDomain\u00BB\nDoors and windows.\n"
                                "- Door \u00ABEntity\u00BB\n\n"));
    }

    void domainTruncatedByElementCount()
    {
        RhapsodySubsystem::Ptr package = makePackage(QStringLiteral("Big"));
        // Each block counts as 6 elements, itself and 5 attributes, so the package holds 240, far
        // beyond the limit of 100.
        for (int i = 0; i < 40; ++i)
            package->addClass(makeBlock(QStringLiteral("B%1").arg(i), 5));
        ModelContextBuilder builder;
        const QString text = builder.buildDomainContext(package);
        // 16 blocks of 6 elements, then the 17th block and 3 of its attributes reach 100.
        QCOMPARE(builder.elementCount, 100);
        // The message counts whole blocks that were not started: 40 - 17 = 23. The 2 attributes
        // dropped from the 17th block are not included. Numbering starts at 0, so that block is
        // B16, and its heading is still written.
        QVERIFY(text.endsWith(QStringLiteral("... (truncated, 23 more elements)\n")));
        QVERIFY(text.contains(QStringLiteral("### B16\n")));
        QVERIFY(!text.contains(QStringLiteral("### B17\n")));
        QVERIFY(text.startsWith(QStringLiteral("# Domain: Big\n\n**Path:** Big\n\n## Blocks\n\n")));
    }

    // The same attributes appear twice in different forms. The Blocks section shows the
    // multiplicity unless it is 1, and the tree after it leaves it out. A dependency shows its
    // fourth field, followed by the fifth in double angle brackets when that is not empty.
    void domainWithDependenciesAndTree()
    {
        RhapsodyProject::Ptr project = makeProject(QStringLiteral("Proj"));
        RhapsodySubsystem::Ptr package = makePackage(QStringLiteral("Pkg"));
        project->addSubsystem(package);
        package->dependencies.append({QString(), QString(), QString(), QStringLiteral("Common"), QStringLiteral("Usage")});
        package->dependencies.append({QString(), QString(), QString(), QStringLiteral("Types"), QString()});
        RhapsodyClass::Ptr block = makeBlock(QStringLiteral("Door"));
        block->addAttribute(makeAttribute(QStringLiteral("open"), QStringLiteral("Boolean"), QStringLiteral("1")));
        block->addAttribute(makeAttribute(QStringLiteral("panes"), QStringLiteral("Pane"), QStringLiteral("0..*")));
        package->addClass(block);
        auto actor = std::make_shared<RhapsodyActor>();
        actor->name = QStringLiteral("Driver");
        package->addActor(actor);
        ModelContextBuilder builder;
        QCOMPARE(builder.buildDomainContext(package),
                 QStringLiteral("# Domain: Pkg\n\n**Path:** Proj > Pkg\n\n"
                                "## Dependencies\n\n- Common <<Usage>>\n- Types\n\n"
                                "## Blocks\n\n"
                                "### Door\n**Attributes:**\n- open: Boolean\n- panes: Pane [0..*]\n\n"
                                "  - open: Boolean\n  - panes: Pane\n"
                                "- Driver (Actor)\n"));
    }

    void depthCut()
    {
        // Packages nested five deep: the tree stops after depth 3.
        RhapsodySubsystem::Ptr top = makePackage(QStringLiteral("L0"));
        // Moves down the chain as it is built, while top keeps the root that is passed to the
        // builder.
        RhapsodySubsystem::Ptr up = top;
        for (int i = 1; i <= 5; ++i) {
            RhapsodySubsystem::Ptr nested = makePackage(QStringLiteral("L%1").arg(i));
            up->addSubsystem(nested);
            up = nested;
        }
        ModelContextBuilder builder;
        // The root is depth 0, so L0 to L3 are written, each indented two more spaces than its
        // parent. L4 and L5 vanish without any truncation note.
        QCOMPARE(builder.buildElementContext(top),
                 QStringLiteral("# Model Element Context\n\n**Path:** L0\n\n"
                                "## L0\n\n  ## L1\n\n    ## L2\n\n      ## L3\n\n"));
    }

    void longDescription_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("written");
        // The limit is inclusive: 500 characters pass unchanged, and 501 is the first length to be
        // cut.
        QTest::newRow("500 stays whole") << 500 << 500;
        QTest::newRow("501 is cut") << 501 << 500;
        QTest::newRow("600 is cut") << 600 << 500;
    }

    void longDescription()
    {
        QFETCH(int, length);
        QFETCH(int, written);
        RhapsodyClass::Ptr block = makeBlock(QStringLiteral("B"));
        block->description = QString(length, QLatin1Char('x'));
        ModelContextBuilder builder;
        const QString text = builder.buildBlockContext(block);
        const QString line = text.section(QLatin1Char('\n'), 4, 4);
        const QString description = line.mid(QStringLiteral("**Description:** ").size());
        QCOMPARE(description.size(), written);
        // The text is all x, so a trailing "..." can only come from the cut. The dots are part of
        // the 500 characters, which leaves 497 of the original.
        QCOMPARE(description.endsWith(QLatin1String("...")), length > 500);
        if (length > 500)
            QCOMPARE(description.left(497), QString(497, QLatin1Char('x')));
    }

    void formattingPieces()
    {
        ModelContextBuilder builder;
        // The second argument is the indent level, two spaces each. An empty multiplicity leaves
        // out the brackets, and a missing description leaves out the dash.
        QCOMPARE(builder.formatAttribute(makeAttribute(QStringLiteral("a"), QStringLiteral("T"), QString()), 1),
                 QStringLiteral("  - **a**: T\n"));
        RhapsodyAttribute::Ptr described = makeAttribute(QStringLiteral("b"), QStringLiteral("T"), QStringLiteral("0..*"));
        described->description = QStringLiteral("one\ntwo");
        QCOMPARE(builder.formatAttribute(described, 0), QStringLiteral("- **b**: T [0..*] - one two\n"));
        QCOMPARE(ModelContextBuilder::formatStereotypes({}), QString());
        QCOMPARE(ModelContextBuilder::indent(3), QStringLiteral("      "));
        QCOMPARE(ModelContextBuilder::estimateTokens(QString(11, QLatin1Char('x'))), 2);
    }

    void pathOfOrphanedElement()
    {
        RhapsodyClass::Ptr block = makeBlock(QStringLiteral("Alone"));
        {
            // The inner scope holds the only outside reference to the package, so the package is
            // destroyed at the closing brace while the block lives on. The path must then shrink
            // to the block's own name. If the block kept its parent alive, "Gone" would still be
            // there.
            RhapsodySubsystem::Ptr package = makePackage(QStringLiteral("Gone"));
            package->addClass(block);
            QCOMPARE(ModelContextBuilder::elementPath(block), QStringLiteral("Gone > Alone"));
        }
        QCOMPARE(ModelContextBuilder::elementPath(block), QStringLiteral("Alone"));
        RhapsodyProject::Ptr project = makeProject(QStringLiteral("Proj"));
        QCOMPARE(ModelContextBuilder::elementPath(project), QStringLiteral("Proj"));
    }

    // A block and its specification block: the detector finds a specification pattern.
    void patternSections()
    {
        RhapsodyProject::Ptr project = makeProject(QStringLiteral("Proj"));
        RhapsodySubsystem::Ptr package = makePackage(QStringLiteral("Pkg"));
        project->addSubsystem(package);
        RhapsodyClass::Ptr actual = makeBlock(QStringLiteral("Radar"));
        RhapsodyClass::Ptr spec = makeBlock(QStringLiteral("Radar_Specification"));
        spec->addAttribute(makeAttribute(QStringLiteral("rangeSupported"), QStringLiteral("Boolean"), QStringLiteral("1")));
        package->addClass(actual);
        package->addClass(spec);
        // Added last so that its single block ends the domain list, which lets the check below fix
        // the exact text around the pattern summary.
        RhapsodySubsystem::Ptr other = mixedPackage(QStringLiteral("Other"), 1, 0);
        project->addSubsystem(other);

        // Declared before the builder, which holds only a plain pointer to it, so the detector is
        // destroyed after the builder.
        LdmPatternDetector detector;
        ModelContextBuilder builder;
        builder.patternDetector = &detector;
        const QString overview = builder.buildProjectContext(project);
        // Nothing in the test has called the detector directly, so any patterns found must come
        // from building the overview.
        QVERIFY2(!detector.patterns.isEmpty(), "the overview runs the analysis");
        QVERIFY(overview.endsWith(QStringLiteral("- Other_B0\n\n"
                                                 "## LDM Pattern Summary\n\n- **Specification Pattern**: 1 instances\n\n")));

        // A copy, so the second build cannot change it. Building again must give the same patterns
        // in the same order, not add them a second time.
        const QList<LdmPatternInstance> before = detector.patterns;
        builder.buildProjectContext(project);
        QCOMPARE(detector.patterns.size(), before.size());
        for (int i = 0; i < before.size(); ++i) {
            QCOMPARE(detector.patterns.at(i).name, before.at(i).name);
            QCOMPARE(detector.patterns.at(i).elementGuids, before.at(i).elementGuids);
        }

        // Relies on the results left by the overview builds above. The expected name is taken from
        // the detector, so the checks below do not fix which pattern comes first.
        const QList<LdmPatternInstance> forWheel = detector.patternsForElement(actual->guid);
        QVERIFY(!forWheel.isEmpty());
        const QString block = builder.buildBlockContext(actual);
        QVERIFY(block.contains(QStringLiteral("## LDM Patterns\n\n- **") + forWheel.first().name));
        QVERIFY(block.contains(QStringLiteral("  - Related: ")));
        const QString element = builder.buildElementContext(actual);
        QVERIFY(element.contains(QStringLiteral("\n## LDM Patterns Detected\n\n- **") + forWheel.first().name));
        // The package contains both blocks of the pattern, yet its own context must not get a
        // pattern section.
        QVERIFY(!builder.buildElementContext(package).contains(QLatin1String("LDM Patterns")));

        // The detector stays attached, so the flag alone has to suppress the analysis. Its old
        // results are cleared first, since otherwise the last check could not tell them from those
        // of a new run.
        builder.includeLdmPatterns = false;
        detector.clear();
        QVERIFY(!builder.buildProjectContext(project).contains(QLatin1String("LDM")));
        QVERIFY2(detector.patterns.isEmpty(), "no analysis when patterns are off");
    }
};

// Supplies main, which creates the application object and runs the slots. The .moc file is
// included because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestModelContextBuilder)
#include "tst_modelcontextbuilder.moc"
