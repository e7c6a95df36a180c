#include "view/FittedText.h"

#include <QFontMetricsF>
#include <QtTest>

using namespace quillmar;

// Text in a box of the file's size: wrapped, then cut with an ellipsis; never wider than the box.
class TestFittedText : public QObject
{
    Q_OBJECT
private slots:
    void fits_data();
    void fits();
    void linesBreakWhereTheTextDoes();
};

void TestFittedText::fits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("widthInChars"); // box width in widths of "M"
    QTest::addColumn<int>("heightInLines");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");

    QTest::newRow("fits on one line") << "Engine" << 20.0 << 3 << 1 << false;
    QTest::newRow("wraps") << "Front Left Wheel Speed Sensor" << 9.0 << 6 << -1 << false;
    QTest::newRow("wraps then cut") << "Front Left Wheel Speed Sensor Input Channel" << 6.0 << 2 << 2 << true;
    QTest::newRow("one low line cut") << "AVeryLongStateNameWithoutSpaces" << 5.0 << 1 << 1 << true;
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

    if (lines >= 0)
        QCOMPARE(fitted.lines.size(), lines);
    else
        QVERIFY(fitted.lines.size() > 1);
    QCOMPARE(fitted.cut, cut);
    for (const QString &line : fitted.lines)
        QVERIFY2(fm.horizontalAdvance(line) <= width + 0.5, qPrintable(line));
    if (cut)
        QVERIFY(fitted.lines.last().endsWith(QChar(0x2026)));
    else
        QCOMPARE(fitted.lines.join(QLatin1Char(' ')).simplified(), text.simplified());
}

void TestFittedText::linesBreakWhereTheTextDoes()
{
    const QFont font;
    const QFontMetricsF fm(font);
    const FittedText fitted = FittedText::fit(QStringLiteral("entry/\nstart();\nlog();"), font,
                                              40 * fm.horizontalAdvance(QLatin1Char('M')),
                                              10 * fm.height());
    QCOMPARE(fitted.lines, QStringList({"entry/", "start();", "log();"}));
    QVERIFY(!fitted.cut);
}

QTEST_MAIN(TestFittedText)
#include "tst_fittedtext.moc"
