#pragma once
// An RDM controller whose discovery finishes at once with a scripted set of ports, or fails
// with "port timed out".
#include "Controllers/Patch/rdm_patch.h"

#include <QPromise>
#include <map>
#include <stdexcept>

namespace kltest {

struct ScriptedRdmController : kl::RdmScanSource {
    std::map<int, kl::RdmPortState> script;
    bool fail = false;
    int discoveries = 0;
    QFuture<void> discoverAll() override {
        ++discoveries;
        QPromise<void> p;
        p.start();
        if (fail) p.setException(std::make_exception_ptr(std::runtime_error("port timed out")));
        p.finish();
        return p.future();
    }
    std::map<int, kl::RdmPortState> ports() const override { return script; }
};

} // namespace kltest
