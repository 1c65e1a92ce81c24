/*
 * Checks how Password makes and compares stored passwords. hash() gives a salted argon2id string,
 * isHashed() tells such strings from plain text, and matches() takes the typed text and a stored
 * value of either kind, so callers need not know which one they hold. A value that begins like a
 * hash but cannot be verified matches nothing, not even the same text. The last test sends a hash
 * through Ini, which needs a PhoneTree with its settings written beforehand.
 */
#include "password.h"
#include "phonetree.h"
#include "settings.h"
#include "tarneltest.h"

#include <sodium.h>

class TestPassword : public QObject {
    Q_OBJECT
private slots:
    void hashedForm();
    void hashedMatches_data();
    void hashedMatches();
    void hashOfRawUtf8Bytes();
    void olderArgon2iForm();
    void isHashed_data();
    void isHashed();
    void plainMatches_data();
    void plainMatches();
    void storedThroughSystemTxt();
};

void TestPassword::hashedForm()
{
    const QString stored = Password::hash("secret");
    QVERIFY2(stored.startsWith("$argon2id$v=19$"), qPrintable(stored));
    QVERIFY(Password::isHashed(stored));
    // storedThroughSystemTxt expects such a value back unchanged from the settings; this check and
    // the next keep "::" and line breaks out of it.
    QVERIFY(!stored.contains("::"));
    QVERIFY(!stored.contains('\n') && !stored.contains('\r'));
    QVERIFY(!stored.contains("secret"));
    // Salted: the same password never gives the same value twice.
    QVERIFY(Password::hash("secret") != stored);
}

// Both columns are plain text; the test hashes the password anew for each row.
void TestPassword::hashedMatches_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("expected");
    QTest::newRow("same") << "secret"
                          << "secret" << true;
    QTest::newRow("other") << "secret"
                           << "secreT" << false;
    QTest::newRow("letter case") << "Secret"
                                 << "secret" << false;
    // Typed text is not trimmed: a blank at the end makes it another password.
    QTest::newRow("trailing blank") << "secret"
                                    << "secret " << false;
    QTest::newRow("prefix") << "secret"
                            << "secre" << false;
    QTest::newRow("empty typed") << "secret"
                                 << "" << false;
    // Written as escaped UTF-8 bytes, so the result does not depend on the encoding in which the
    // source is read.
    QTest::newRow("non-ASCII") << QString::fromUtf8("\xd0\xbf\xd0\xb0\xd1\x80\xe5\xaf\x86")
                               << QString::fromUtf8("\xd0\xbf\xd0\xb0\xd1\x80\xe5\xaf\x86") << true;
    // The dollar sign also separates the fields of a hashed value; inside the password it must
    // have no such effect.
    QTest::newRow("a dollar and colons") << "a$b::c"
                                         << "a$b::c" << true;
}

void TestPassword::hashedMatches()
{
    QFETCH(QString, password);
    QFETCH(QString, typed);
    QFETCH(bool, expected);
    QCOMPARE(Password::matches(typed, Password::hash(password)), expected);
}

void TestPassword::hashOfRawUtf8Bytes()
{
    // A value made from the UTF-8 bytes by libsodium itself is accepted: typed text is
    // hashed as UTF-8, not as Latin-1 or UTF-16.
    QVERIFY(sodium_init() >= 0);
    // Five bytes that make two characters when read as UTF-8, but five when read as Latin-1.
    const QByteArray utf8("\xc3\xbc\xe5\xaf\x86");
    // The size includes the terminating zero, so the buffer can be read as a C string below.
    char out[crypto_pwhash_STRBYTES];
    QCOMPARE(crypto_pwhash_str(out, utf8.constData(), utf8.size(),
                               crypto_pwhash_OPSLIMIT_INTERACTIVE,
                               crypto_pwhash_MEMLIMIT_INTERACTIVE),
             0);
    QVERIFY(Password::matches(QString::fromUtf8(utf8), QString::fromLatin1(out)));
    // Read as Latin-1 the bytes become five characters, which take ten bytes in UTF-8, so their
    // hash cannot agree.
    QVERIFY(!Password::matches(QString::fromLatin1(utf8), QString::fromLatin1(out)));
}

// Password::hash makes argon2id, but values in libsodium's argon2i form must still be recognised
// and verified.
void TestPassword::olderArgon2iForm()
{
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    QVERIFY(sodium_init() >= 0);
    char out[crypto_pwhash_argon2i_STRBYTES];
    // 3 is the length of "pin" without its terminating zero.
    QCOMPARE(crypto_pwhash_argon2i_str(out, "pin", 3, crypto_pwhash_argon2i_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_argon2i_MEMLIMIT_INTERACTIVE),
             0);
    const QString stored = QString::fromLatin1(out);
    QVERIFY(stored.startsWith("$argon2i$"));
    QVERIFY(Password::isHashed(stored));
    QVERIFY(Password::matches("pin", stored));
    QVERIFY(!Password::matches("PIN", stored));
}

void TestPassword::isHashed_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("expected");
    QTest::newRow("argon2id") << "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA" << true;
    QTest::newRow("argon2i") << "$argon2i$v=19$m=32768,t=4,p=1$c2FsdA$aGFzaA" << true;
    QTest::newRow("plain") << "1234" << false;
    QTest::newRow("empty") << "" << false;
    // This row and those after it need the exact beginning: the dollar sign first, small letters,
    // and argon2id or argon2i as the name.
    QTest::newRow("no leading $") << "argon2id$v=19" << false;
    QTest::newRow("upper case") << "$ARGON2ID$v=19" << false;
    QTest::newRow("argon2d") << "$argon2d$v=19" << false;
    QTest::newRow("other crypt form") << "$6$salt$hash" << false;
    QTest::newRow("leading blank") << " $argon2id$v=19" << false;
}

void TestPassword::isHashed()
{
    QFETCH(QString, stored);
    QFETCH(bool, expected);
    QCOMPARE(Password::isHashed(stored), expected);
}

void TestPassword::plainMatches_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("expected");
    QTest::newRow("same") << "1234"
                          << "1234" << true;
    QTest::newRow("letter case") << "Secret"
                                 << "secret" << false;
    QTest::newRow("trailing blank typed") << "1234"
                                          << "1234 " << false;
    // Blanks count on the stored side as well; neither side is trimmed.
    QTest::newRow("blank kept in the stored value") << " 12 "
                                                    << " 12 " << true;
    QTest::newRow("non-ASCII") << QString::fromUtf8("\xe5\xaf\x86\xe7\xa0\x81")
                               << QString::fromUtf8("\xe5\xaf\x86\xe7\xa0\x81") << true;
    // The two look the same on screen but differ in their code points, and no Unicode
    // normalisation is applied before comparing.
    QTest::newRow("composed and decomposed differ")
        << QString::fromUtf8("\xc3\xbc") << QString::fromUtf8("u\xcc\x88") << false;
    QTest::newRow("empty stored matches nothing") << ""
                                                  << "" << false;
    // Both sides are equal, so a plain comparison would succeed. The expected false shows that a
    // value beginning like a hash is not compared as plain text when it cannot be verified.
    QTest::newRow("garbage hashed form") << "$argon2id$garbage"
                                         << "$argon2id$garbage" << false;
    QTest::newRow("garbage hashed form, other text") << "$argon2id$garbage"
                                                     << "x" << false;
    // The beginning and the parameters look right here, but the last two fields do not hold a
    // usable salt and hash.
    QTest::newRow("bad parameters") << "$argon2id$v=19$m=65536,t=2,p=1$short$x"
                                    << "$argon2id$v=19$m=65536,t=2,p=1$short$x" << false;
    // isHashed does not accept argon2d, so this value is compared as ordinary text and matches
    // itself.
    QTest::newRow("argon2d form is a plain password") << "$argon2d$x"
                                                      << "$argon2d$x" << true;
}

void TestPassword::plainMatches()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, expected);
    QCOMPARE(Password::matches(typed, stored), expected);
}

void TestPassword::storedThroughSystemTxt()
{
    PhoneTree tree;
    // The settings have to exist before Ini writes to them and reads them back.
    tree.writeSystemTxt();
    const QString stored = Password::hash(QString::fromUtf8("k\xc3\xb6ln 7"));
    Ini::write("PassWord", stored);
    QCOMPARE(Ini::read("PassWord"), stored);
    QVERIFY(Password::matches(QString::fromUtf8("k\xc3\xb6ln 7"), Ini::read("PassWord")));
    // A value cut short by a damaged file matches nothing.
    Ini::write("PassWord", stored.left(stored.size() - 4));
    // Without its last four characters the value still begins as argon2id, so it goes to
    // verification and fails there, even for the right password.
    QVERIFY(!Password::matches(QString::fromUtf8("k\xc3\xb6ln 7"), Ini::read("PassWord")));
}

TARNEL_TEST_MAIN(TestPassword)
#include "tst_password.moc"
