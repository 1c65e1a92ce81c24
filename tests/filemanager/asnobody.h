#pragma once

#include <QString>

// While it lives, the process (and every command it starts) runs as the user "nobody", so
// that permissions hold even in a test run by root. Without root it changes nothing: the
// permissions hold anyway. The saved user id stays root, so the destructor can return.
class AsNobody {
public:
    explicit AsNobody();
    ~AsNobody();

    bool ok() const { return m_ok; }
    // Lets nobody reach a temporary folder (QTemporaryDir makes it private).
    static void openUp(const QString &folder);

private:
    bool m_switched = false;
    bool m_ok = true;
};
