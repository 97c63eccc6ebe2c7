#pragma once
// The verdict of the RDM tools on one parameter: one item per field of the device's answer,
// notes under them, and whether the result only lists data. Plain values, UI thread.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace kl {

class RDM_PID_CLASS;

// One field of an answer: its name, the value read (a number, a text, "true"/"false", a UID
// text or a map of texts), whether it passed, and what there is to say about it.
struct RDMItemResponse {
    QString name;
    QVariant value;
    bool success = true;
    QString warning;
};

struct RDMPidResult {
    std::shared_ptr<const RDM_PID_CLASS> pid; // the tested object; its response is the hex dump
    std::vector<RDMItemResponse> items;
    QStringList notes;
    bool informational = false;
    // A result over several indexes of one PID (the sensors): how many were acknowledged;
    // -1 for a result of one request.
    int answered = -1;

    bool failed() const;
    bool warned() const;
};

} // namespace kl
