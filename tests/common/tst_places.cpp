/*
 * Checks how a phone path becomes a path on the machine running the tests, steered by the
 * TARNEL_ROOT environment variable. A table of roots and paths covers the joining rules, and two
 * further tests check that a changed variable takes effect at once and that a PhoneTree sets up
 * folders matching the same places. The variable belongs to the whole process, so it is saved
 * before each test and put back afterwards.
 */
#include "phonetree.h"
#include "places.h"
#include "tarneltest.h"

#include <QFileInfo>

class TestPlaces : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void resolve_data();
    void resolve();
    void readsTheVariableEveryCall();
    void phoneTreeHoldsThePlaces();

private:
    QByteArray m_saved;
    // qgetenv gives an empty array both for an unset variable and for an empty one, so this flag
    // is what lets cleanup() tell them apart.
    bool m_hadRoot = false;
};

void TestPlaces::init()
{
    m_hadRoot = qEnvironmentVariableIsSet("TARNEL_ROOT");
    m_saved = qgetenv("TARNEL_ROOT");
}

void TestPlaces::cleanup()
{
    if (m_hadRoot)
        qputenv("TARNEL_ROOT", m_saved);
    else
        qunsetenv("TARNEL_ROOT");
}

void TestPlaces::resolve_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("phonePath");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("expectedRoot");

    QTest::newRow("unset") << false << ""
                           << "/mmc/mmca1"
                           << "/mmc/mmca1"
                           << "";
    // An empty value counts as no root, with the same result as an unset variable.
    QTest::newRow("set but empty") << true << ""
                                   << "/mmc/mmca1"
                                   << "/mmc/mmca1"
                                   << "";
    QTest::newRow("under the root") << true << "/tmp/phone"
                                    << "/mmc/mmca1"
                                    << "/tmp/phone/mmc/mmca1"
                                    << "/tmp/phone";
    // Trailing slashes go from the root before joining: "/tmp/phone//" and "/diska" give
    // "/tmp/phone/diska", with a single slash between them.
    QTest::newRow("root with trailing /") << true << "/tmp/phone//"
                                          << "/diska"
                                          << "/tmp/phone/diska"
                                          << "/tmp/phone";
    QTest::newRow("trailing / of the place kept") << true << "/tmp/phone"
                                                  << "/mmc/mmca1/.system/QTDownLoad/"
                                                  << "/tmp/phone/mmc/mmca1/.system/QTDownLoad/"
                                                  << "/tmp/phone";
    QTest::newRow("the top folder") << true << "/tmp/phone"
                                    << "/"
                                    << "/tmp/phone/"
                                    << "/tmp/phone";
    QTest::newRow("relative name unchanged") << true << "/tmp/phone"
                                             << "Img"
                                             << "Img"
                                             << "/tmp/phone";
    QTest::newRow("empty path unchanged") << true << "/tmp/phone"
                                          << ""
                                          << ""
                                          << "/tmp/phone";
    // The trailing slash rule leaves nothing of "/", so root() is empty and the path comes back as
    // it went in.
    QTest::newRow("root is /") << true << "/"
                               << "/ezxlocal"
                               << "/ezxlocal"
                               << "";
    QTest::newRow("non-ASCII root")
        << true << QString::fromUtf8("/tmp/\xe9\x9f\xb3 x") << "/usr/SYSjava/kvm"
        << QString::fromUtf8("/tmp/\xe9\x9f\xb3 x/usr/SYSjava/kvm")
        << QString::fromUtf8("/tmp/\xe9\x9f\xb3 x");
}

void TestPlaces::resolve()
{
    QFETCH(bool, set);
    QFETCH(QString, root);
    QFETCH(QString, phonePath);
    QFETCH(QString, expected);
    QFETCH(QString, expectedRoot);
    if (set)
        qputenv("TARNEL_ROOT", root.toUtf8());
    else
        qunsetenv("TARNEL_ROOT");
    QCOMPARE(Places::resolve(phonePath), expected);
    QCOMPARE(Places::root(), expectedRoot);
}

void TestPlaces::readsTheVariableEveryCall()
{
    // The two roots follow each other in one process, so a root remembered from the first call
    // would fail the second comparison.
    qputenv("TARNEL_ROOT", "/one");
    QCOMPARE(Places::resolve(Places::Card), QString("/one/mmc/mmca1"));
    qputenv("TARNEL_ROOT", "/two");
    QCOMPARE(Places::resolve(Places::Card), QString("/two/mmc/mmca1"));
    qunsetenv("TARNEL_ROOT");
    QCOMPARE(Places::resolve(Places::Card), QString("/mmc/mmca1"));
}

void TestPlaces::phoneTreeHoldsThePlaces()
{
    // Starting from an unset variable gives the check after the block a known state to return to.
    qunsetenv("TARNEL_ROOT");
    {
        // The tree lives in a block of its own so that its destructor has run before the variable
        // is checked again.
        PhoneTree tree;
        QCOMPARE(Places::root(), tree.root());
        for (const char *place : {Places::Phone, Places::Card, Places::System, Places::EzxSetup})
            QVERIFY2(QFileInfo(Places::resolve(place)).isDir(), place);
        QCOMPARE(Places::resolve(Places::Kvm), tree.root() + "/usr/SYSjava/kvm");
        // While the tree exists, the process works in its application folder.
        QCOMPARE(QDir::currentPath(), tree.appDir());
    }
    // The tree puts the variable back as it found it.
    QVERIFY(!qEnvironmentVariableIsSet("TARNEL_ROOT"));
    QCOMPARE(Places::resolve(Places::Card), QString("/mmc/mmca1"));
}

TARNEL_TEST_MAIN(TestPlaces)
#include "tst_places.moc"
