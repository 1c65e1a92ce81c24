/*
 * Keeps one handler and one list of requests for the whole program, both made on first use.
 */
#include "modalseam.h"

namespace {
ModalSeam::Handler &handler()
{
    static ModalSeam::Handler h;
    return h;
}
QList<ModalRequest> &log()
{
    static QList<ModalRequest> l;
    return l;
}
} // namespace

void ModalSeam::setHandler(Handler h)
{
    handler() = std::move(h);
}

void ModalSeam::clear()
{
    handler() = nullptr;
    log().clear();
}

bool ModalSeam::active()
{
    return bool(handler());
}

std::optional<ModalAnswer> ModalSeam::ask(const ModalRequest &req)
{
    // Logged before the handler runs, so a handler that reads asked() finds its own request there.
    log().append(req);
    if (!handler())
        return std::nullopt;
    return handler()(req);
}

const QList<ModalRequest> &ModalSeam::asked()
{
    return log();
}

void ModalSeam::record(const ModalRequest &req)
{
    log().append(req);
}
