/*
 * Checks how FittedText::fit breaks a text into lines for a given font, width and height, and when
 * it reports the text as cut. Box sizes are computed from the metrics of the default font instead
 * of fixed pixels, so the expectations hold whatever font the machine supplies. Qt Test runs each
 * _data slot first and then the slot of the same name once per row. The last test measures time
 * instead of content.
 */
#include "view/FittedText.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QtTest>

#include <algorithm>
#include <limits>

using namespace quillmar;

// Text in a box of the file's size: wrapped, then cut with an ellipsis; never wider than the box.
class TestFittedText : public QObject
{
    Q_OBJECT
private slots:
    void fits_data();
    void fits();
    void linesBreakWhereTheTextDoes();
    void breaksAtTheBestPlace_data();
    void breaksAtTheBestPlace();
    void workGrowsLikeTheText();
};

void TestFittedText::fits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("widthInChars"); // box width in widths of "M"
    QTest::addColumn<int>("heightInLines");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");

    QTest::newRow("fits on one line") << "Engine" << 20.0 << 3 << 1 << false;
    // The -1 means that the exact count depends on the font, so fits() only asks for more than one
    // line.
    QTest::newRow("wraps") << "Front Left Wheel Speed Sensor" << 9.0 << 6 << -1 << false;
    QTest::newRow("wraps then cut") << "Front Left Wheel Speed Sensor Input Channel" << 6.0 << 2 << 2 << true;
    QTest::newRow("one low line cut") << "AVeryLongStateNameWithoutSpaces" << 5.0 << 1 << 1 << true;
    // A height of 0 lines still has to give the whole name, uncut.
    QTest::newRow("box lower than a line keeps one line") << "Name" << 20.0 << 0 << 1 << false;
    QTest::newRow("empty") << "" << 5.0 << 2 << 0 << false;
}

void TestFittedText::fits()
{
    QFETCH(QString, text);
    QFETCH(double, widthInChars);
    QFETCH(int, heightInLines);
    QFETCH(int, lines);
    QFETCH(bool, cut);

    const QFont font;
    const QFontMetricsF fm(font);
    const double width = widthInChars * fm.horizontalAdvance(QLatin1Char('M'));
    const double height = heightInLines * fm.height();
    const FittedText fitted = FittedText::fit(text, font, width, height);

    // The size is checked before lines.last() is used below, so a cut row has at least one line
    // there.
    if (lines >= 0)
        QCOMPARE(fitted.lines.size(), lines);
    else
        QVERIFY(fitted.lines.size() > 1);
    QCOMPARE(fitted.cut, cut);
    // The half pixel allows for rounding in the text measurements.
    for (const QString &line : fitted.lines)
        QVERIFY2(fm.horizontalAdvance(line) <= width + 0.5, qPrintable(line));
    // Joining with spaces restores the text only if every break fell at a space. A break inside a
    // word would add a space and fail, so uncut rows need boxes wider than their longest word.
    if (cut)
        QVERIFY(fitted.lines.last().endsWith(QChar(0x2026)));
    else
        QCOMPARE(fitted.lines.join(QLatin1Char(' ')).simplified(), text.simplified());
}

void TestFittedText::linesBreakWhereTheTextDoes()
{
    const QFont font;
    const QFontMetricsF fm(font);
    // The box is far wider and higher than these three short lines, so only the newlines can cause
    // the breaks.
    const FittedText fitted = FittedText::fit(QStringLiteral("entry/\nstart();\nlog();"), font,
                                              40 * fm.horizontalAdvance(QLatin1Char('M')),
                                              10 * fm.height());
    QCOMPARE(fitted.lines, QStringList({"entry/", "start();", "log();"}));
    QVERIFY(!fitted.cut);
}

void TestFittedText::breaksAtTheBestPlace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fitting"); // the box is just wider than this
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("whole where it fits") << "Front_Wheel" << "Front_Wheel" << QStringList{"Front_Wheel"};
    QTest::newRow("spaces first") << "Front_Left Wheel" << "Front_Left Wh" << QStringList{"Front_Left", "Wheel"};
    // Both "front-" and "front-left." fit, and the later break is expected, which fills the line
    // best.
    QTest::newRow("then after a joiner") << "front-left.wheel" << "front-left.wh" << QStringList{"front-left.", "wheel"};
    QTest::newRow("slash") << "Power/Brake" << "Power/Br" << QStringList{"Power/", "Brake"};
    // A break between the two colons would also fit, but would leave ":Wheel" for the next line.
    QTest::newRow("a run of joiners stays together") << "Pkg::Wheel" << "Pkg::W" << QStringList{"Pkg::", "Wheel"};
    QTest::newRow("then at a capital") << "frontLeftWheel" << "frontLeftWh" << QStringList{"frontLeft", "Wheel"};
    QTest::newRow("then at digits") << "wheel12speed" << "wheel12sp" << QStringList{"wheel12", "speed"};
    // No break is expected between "ABS" and "Unit", so the line takes all that fits and leaves
    // "t".
    QTest::newRow("capitals in a row are one word") << "ABSUnit" << "ABSUni" << QStringList{"ABSUni", "t"};
    QTest::newRow("spaces between lines are dropped") << "Front   Wheel" << "Front  W" << QStringList{"Front", "Wheel"};
}

void TestFittedText::breaksAtTheBestPlace()
{
    QFETCH(QString, text);
    QFETCH(QString, fitting);
    QFETCH(QStringList, lines);
    const QFont font;
    const QFontMetricsF fm(font);
    // The extra half pixel lets the fitting text itself pass despite rounding, and four lines of
    // height leave room for both parts, so nothing is cut.
    const FittedText fitted =
        FittedText::fit(text, font, fm.horizontalAdvance(fitting) + 0.5, 4 * fm.height());
    QCOMPARE(fitted.lines, lines);
    QVERIFY(!fitted.cut);
}

void TestFittedText::workGrowsLikeTheText()
{
    // A long name without spaces, in a narrow and tall box: eight times the text costs about
    // eight times the work (a square cost would be sixty-four times).
    const QFont font;
    const QFontMetricsF fm(font);
    const auto cost = [&](int words) {
        const QString text = QStringLiteral("WheelSpeedSensor_").repeated(words);
        // The shortest of three runs counts, since other load on the machine can only lengthen a
        // run.
        qint64 best = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer timer;
            timer.start();
            const FittedText fitted = FittedText::fit(text, font, 20 * fm.horizontalAdvance(QLatin1Char('M')),
                                                      1e7 * fm.height());
            best = std::min(best, timer.nsecsElapsed());
            // Guards against a fast but wrong result: 2400 words must give at least 600 lines. The
            // -1 then fails the check that both times are positive.
            if (fitted.cut || fitted.lines.size() < words / 4)
                return qint64(-1);
        }
        return best;
    };
    cost(100); // fonts and caches warm
    const qint64 small = cost(300);
    const qint64 large = cost(2400);
    QVERIFY(small > 0 && large > 0);
    // The limit of 24 lies between 8 for linear and 64 for square cost, leaving threefold room for
    // timing noise.
    QVERIFY2(large < 24 * small, qPrintable(QStringLiteral("%1 ns against %2 ns").arg(large).arg(small)));
}

// Fonts need a GUI application object, which the main function from this macro creates before the
// tests run.
QTEST_MAIN(TestFittedText)
#include "tst_fittedtext.moc"
