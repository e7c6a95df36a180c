// Web pages for the conversation: HTML reduced to text, and fetches against a local server
// (headers, content kinds, errors, refused addresses, the size cap, replaced fetches).
#include "TestSupport.h"

#include "agent/DomainAuthor.h"
#include "fakes/FakeMessagesServer.h"

#include <QNetworkReply>
#include <QPointer>
#include <QtTest>

using quillmar::test::FakeMessagesServer;

namespace quillmar {

namespace {

// Checks DomainAuthor in two ways: its reduction of HTML to text is called directly, and its
// fetches run over real HTTP against a server on the loopback address. Each fetch test queues a
// reply on the fake server, attaches an Outcomes recorder to a new author and only then calls
// fetchUrl, because a refused address is reported before that call returns. Waiting on the
// recorder's log or on the server's signal runs the event loop that lets the transfer proceed. The
// tests then compare the log with the author's own state, currentReply and fetchedContent, which
// must agree with it.
FakeMessagesServer::Reply page(const QByteArray &body, const QByteArray &contentType, int delayMs = 0)
{
    FakeMessagesServer::Reply reply;
    reply.contentType = contentType;
    reply.contentLength = true;
    // The body goes out as a single part with its delay in milliseconds, so a test can decide
    // which of two answers would arrive first.
    reply.parts = {{body, delayMs}};
    return reply;
}

// The outcomes of an author's fetches, in order.
class Outcomes : public QObject
{
public:
    explicit Outcomes(DomainAuthor *author)
    {
        // Both signals feed one list, so the order between content and errors can be checked too.
        // Having this as context ends the connections with the recorder, while a recorder that
        // outlives its author still logs whatever the author emits as it is destroyed.
        connect(author, &DomainAuthor::fetchComplete, this, [this](QString content) { log.append(QStringLiteral("content:") + content); });
        connect(author, &DomainAuthor::errorOccurred, this, [this](QString error) { log.append(QStringLiteral("error:") + error); });
    }
    QStringList log;
};

} // namespace

class TestWebPageFetch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void htmlToText_data();
    void htmlToText();

    void fetchedContent_data();
    void fetchedContent();
    void serverErrorIsReported();
    void onlyHttpAndHttps_data();
    void onlyHttpAndHttps();
    void bodySizeIsCapped_data();
    void bodySizeIsCapped();
    void newFetchReplacesTheOneInProgress();
    void destroyedDuringAFetch();

private:
    // Backs the isolated environment, so it has to live as long as the test object; the directory
    // is removed with it.
    QTemporaryDir m_tmp;
};

void TestWebPageFetch::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_tmp));
    test::isolateAssistantEnvironment();
}

void TestWebPageFetch::init()
{
    // Qt Test calls init before every test function and every data row, so the warning check is
    // set anew for each.
    test::failOnUnexpectedWarnings();
}

void TestWebPageFetch::htmlToText_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    QTest::newRow("line break") << "Line<br/>Next" << "Line\nNext";
    QTest::newRow("line break forms") << "a<BR>b<br />c" << "a\nb\nc";
    QTest::newRow("paragraphs in any case") << "<P>One</P><p>Two</p>" << "One\n\nTwo";
    // A heading is followed by an empty line, while list items and divs end with a single line
    // break.
    QTest::newRow("divs, items and headings") << "<h1>Title</h1><ul><li>a</li><li>b</li></ul><div>x</div>end"
                                              << "Title\n\na\nb\nx\nend";
    // The script holds a paragraph tag inside a string. Its content must go before tags are turned
    // into line breaks, or that tag would leave a break between A and B. The opening and closing
    // script tags also differ in case.
    QTest::newRow("script and style over several lines")
        << "<head><style type=\"text/css\">\nbody { x: 1 }\n</style></head>A<SCRIPT>\nvar a = '<p>';\n</script>B" << "AB";
    // Without a closing tag there is no end to cut to, so the code stays as text rather than the
    // rest of the page being lost.
    QTest::newRow("unclosed script loses only its tag") << "A<script>var x = 1;" << "Avar x = 1;";
    QTest::newRow("blanks collapse") << "a  \t b\t\tc" << "a b c";
    // Lines holding only blanks count as empty and the run shrinks to one empty line, but the
    // blank in front of b stays: inner lines are not trimmed.
    QTest::newRow("empty lines collapse") << "a\n \n\t\n\n b" << "a\n\n b";
    QTest::newRow("outer white space goes") << "  \n <p> x </p> \n" << "x";
    // Entities are decoded once the tags are gone; in the other order the decoded b tags would be
    // stripped as markup.
    QTest::newRow("entities after tags") << "&lt;b&gt;bold&lt;/b&gt; &amp; &quot;q&quot; &#39;s&#39;&nbsp;x" << "<b>bold</b> & \"q\" 's' x";
    QTest::newRow("ampersand first") << "&amp;lt;" << "<";
    // Only a fixed set is decoded, and names are case sensitive: numeric 39 is converted in the
    // row above, numeric 169 is not.
    QTest::newRow("other entities stay") << "&copy; &#169; &AMP;" << "&copy; &#169; &AMP;";
}

void TestWebPageFetch::htmlToText()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(DomainAuthor::htmlToText(html), text);
}

void TestWebPageFetch::fetchedContent_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("expected");

    // The two bytes C3 A9 are UTF-8 for one character, so this row also checks the decoding of the
    // body.
    QTest::newRow("html page") << QByteArray("<html><body><h1>Spec</h1><p>Caf\xC3\xA9 &amp; more</p></body></html>")
                               << QByteArray("text/html; charset=utf-8") << QStringLiteral("Spec\n\nCaf\u00e9 & more");
    QTest::newRow("content type in capitals") << QByteArray("a<br>b") << QByteArray("TEXT/HTML") << QStringLiteral("a\nb");
    // The body decides here: its first character after white space opens a tag, so it is converted
    // although the server calls it plain text.
    QTest::newRow("plain text starting with a tag")
        << QByteArray("  \n <p>One</p><p>Two</p>") << QByteArray("text/plain") << QStringLiteral("One\n\nTwo");
    // Contains something like a tag but does not start with one, so even the final newline must
    // survive.
    QTest::newRow("json passes unchanged") << QByteArray("{\"a\": \"<b>\"}\n") << QByteArray("application/json")
                                           << QStringLiteral("{\"a\": \"<b>\"}\n");
    // The double blank and the undecoded entity would both change if this body went through
    // htmlToText.
    QTest::newRow("plain text passes unchanged") << QByteArray("a  b &amp; c") << QByteArray("text/plain")
                                                 << QStringLiteral("a  b &amp; c");
}

void TestWebPageFetch::fetchedContent()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, expected);

    FakeMessagesServer server;
    QVERIFY(server.listen());
    server.enqueue(page(body, contentType));

    DomainAuthor author;
    Outcomes outcomes(&author);
    const QString url = QStringLiteral("http://127.0.0.1:%1/docs/page.html").arg(server.port());
    author.fetchUrl(url);
    // The reply must be in place as soon as fetchUrl returns, before the event loop has run.
    QVERIFY(author.currentReply);
    QCOMPARE(author.currentReply->request().transferTimeout(), DomainAuthor::fetchTimeoutMs);
    test::waitUntil([&] { return outcomes.log.size() == 1; });

    // Comparing the whole log also fails the test if an error is reported along with the content.
    QCOMPARE(outcomes.log, QStringList{QStringLiteral("content:") + expected});
    QCOMPARE(author.fetchedContent, expected);
    QVERIFY(!author.currentReply);
    QCOMPARE(server.requests().size(), 1);
    const FakeMessagesServer::Request request = server.requests().at(0);
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, QByteArray("/docs/page.html"));
    QCOMPARE(request.headers.value("user-agent"), QByteArray("QuillmarSysMLViewer/1.0"));
    QCOMPARE(request.headers.value("accept"), QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
}

void TestWebPageFetch::serverErrorIsReported()
{
    FakeMessagesServer server;
    QVERIFY(server.listen());
    // The error answer carries a readable HTML body, which must not end up as fetched content.
    FakeMessagesServer::Reply missing = page("<p>gone</p>", "text/html");
    missing.status = 404;
    missing.reason = "Not Found";
    server.enqueue(missing);

    DomainAuthor author;
    Outcomes outcomes(&author);
    author.fetchUrl(QStringLiteral("http://127.0.0.1:%1/missing").arg(server.port()));
    test::waitUntil([&] { return outcomes.log.size() == 1; });
    QVERIFY2(outcomes.log.at(0).startsWith(QLatin1String("error:")) && outcomes.log.at(0).contains(QLatin1String("Not Found")),
             qPrintable(outcomes.log.at(0)));
    // Skips the six characters of the "error:" prefix, leaving the signal's text, which must equal
    // lastError().
    QCOMPARE(outcomes.log.at(0).mid(6), author.lastError());
    QVERIFY(author.fetchedContent.isEmpty());
    QVERIFY(!author.currentReply);
}

void TestWebPageFetch::onlyHttpAndHttps_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("local file") << "file:///etc/passwd";
    QTest::newRow("ftp") << "ftp://127.0.0.1/x";
    QTest::newRow("data") << "data:text/html,<p>x</p>";
    // Without a scheme the address is not taken as http by default but refused.
    QTest::newRow("no scheme") << "127.0.0.1/page";
    QTest::newRow("empty") << "";
}

void TestWebPageFetch::onlyHttpAndHttps()
{
    QFETCH(QString, address);
    FakeMessagesServer server;
    QVERIFY(server.listen());
    server.enqueue(page("<p>in progress</p>", "text/html"));

    DomainAuthor author;
    Outcomes outcomes(&author);
    // A valid fetch is started first, so that the refusal can be shown to leave it untouched.
    author.fetchUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()));
    QNetworkReply *inProgress = author.currentReply;
    author.fetchUrl(address);
    // Checked without waiting: the refusal is reported inside fetchUrl, and the page cannot have
    // arrived yet.
    QCOMPARE(outcomes.log, QStringList{QStringLiteral("error:Only http and https addresses can be fetched: ") + address});
    // The refused address replaces nothing: the fetch in progress still arrives.
    QCOMPARE(author.currentReply, inProgress);
    test::waitUntil([&] { return outcomes.log.size() == 2; });
    QCOMPARE(outcomes.log.at(1), QStringLiteral("content:in progress"));
    // Only the first fetch reached the server; the refused address caused no request.
    QCOMPARE(server.requests().size(), 1);
}

void TestWebPageFetch::bodySizeIsCapped_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("framed");
    QTest::addColumn<bool>("accepted");
    const int cap = int(DomainAuthor::maxFetchBytes);
    // The limit is inclusive: a body of exactly maxFetchBytes is accepted, one byte more is
    // refused.
    QTest::newRow("at the cap") << cap << true << true;
    QTest::newRow("over the cap, with a length") << cap + 1 << true << false;
    // With no length announced, the excess can only be noticed by counting the bytes as they
    // arrive.
    QTest::newRow("over the cap, until the connection closes") << cap + 1 << false << false;
}

void TestWebPageFetch::bodySizeIsCapped()
{
    QFETCH(int, size);
    QFETCH(bool, framed);
    QFETCH(bool, accepted);

    FakeMessagesServer server;
    QVERIFY(server.listen());
    // Plain ASCII text passes unchanged at one character per byte, so the length of fetchedContent
    // can be compared with size directly.
    FakeMessagesServer::Reply big = page(QByteArray(size, 'a'), "text/plain");
    big.contentLength = framed;
    server.enqueue(big);

    DomainAuthor author;
    Outcomes outcomes(&author);
    const QString url = QStringLiteral("http://127.0.0.1:%1/big").arg(server.port());
    author.fetchUrl(url);
    test::waitUntil([&] { return outcomes.log.size() == 1; });
    if (accepted) {
        QCOMPARE(author.fetchedContent.size(), size);
    } else {
        QCOMPARE(outcomes.log.at(0), QStringLiteral("error:Page larger than 2 MiB not fetched: ") + url);
        QVERIFY(author.fetchedContent.isEmpty());
    }
    QVERIFY(!author.currentReply);
}

void TestWebPageFetch::newFetchReplacesTheOneInProgress()
{
    FakeMessagesServer server;
    QVERIFY(server.listen());
    // The first answer would come late; the second arrives after it would have.
    server.enqueue(page("<p>first</p>", "text/html", 200));
    server.enqueue(page("<p>second</p>", "text/html", 400));

    DomainAuthor author;
    Outcomes outcomes(&author);
    QSignalSpy received(&server, &FakeMessagesServer::requestReceived);
    author.fetchUrl(QStringLiteral("http://127.0.0.1:%1/first").arg(server.port()));
    // The QPointer turns null when the reply is deleted, which the test later waits for.
    QPointer<QNetworkReply> first = author.currentReply;
    // The first request has to reach the server before it is replaced; otherwise the second could
    // take the first queued reply.
    test::waitUntil([&] { return received.size() == 1; });

    author.fetchUrl(QStringLiteral("http://127.0.0.1:%1/second").arg(server.port()));
    QNetworkReply *second = author.currentReply;
    QVERIFY(second && second != first);
    test::waitUntil([&] { return outcomes.log.contains(QStringLiteral("content:second")); });
    test::waitUntil([&] { return first.isNull(); });

    // The replaced fetch ends as a failure of its own, reported before the new request went
    // out; it never delivers content and never takes the place of the new one.
    QCOMPARE(outcomes.log.size(), 2);
    QVERIFY2(outcomes.log.at(0).startsWith(QLatin1String("error:")), qPrintable(outcomes.log.join(QLatin1Char('|'))));
    QCOMPARE(outcomes.log.at(1), QStringLiteral("content:second"));
    QCOMPARE(author.fetchedContent, QStringLiteral("second"));
}

void TestWebPageFetch::destroyedDuringAFetch()
{
    FakeMessagesServer server;
    QVERIFY(server.listen());
    FakeMessagesServer::Reply stalled = page("<p>never</p>", "text/html");
    // With no parts, no length and the connection left open, the answer never completes, so the
    // fetch is still running when the author is deleted.
    stalled.parts.clear();
    stalled.contentLength = false;
    stalled.close = false;
    server.enqueue(stalled);

    auto *author = new DomainAuthor;
    Outcomes outcomes(author);
    QSignalSpy received(&server, &FakeMessagesServer::requestReceived);
    author->fetchUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()));
    QPointer<QNetworkReply> reply = author->currentReply;
    test::waitUntil([&] { return received.size() == 1; });
    delete author;
    // The reply must not outlive its author. Waiting allows for a deletion that is deferred to the
    // event loop.
    test::waitUntil([&] { return reply.isNull(); });
    // The recorder is still alive here, so an empty log shows that destruction reported neither
    // content nor an error.
    QVERIFY2(outcomes.log.isEmpty(), qPrintable(outcomes.log.join(QLatin1Char('|'))));
}

} // namespace quillmar

QTEST_MAIN(quillmar::TestWebPageFetch)
#include "tst_webpagefetch.moc"
