#pragma once

#include "backoffice/download.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;

namespace velmora {

class Session;

// The conditions window "down" of the download: a name to search for, a
// product group and a list. "开始下载" hands the conditions to the runner
// (the download under the busy guard); the window hides while it runs and
// comes back when nothing was found. Auditing products cannot be
// downloaded: the runner refuses them and the window stays.
class DownloadWindow : public QDialog {
    Q_OBJECT
public:
    using Runner = std::function<DownloadResult(const DownloadRequest&)>;
    DownloadWindow(Session& session, Runner runner, QWidget* parent = nullptr);

    // Rebuilds the group and status lists (the groups change with refreshes
    // and account switches) and presets "all".
    void fillLists();
    DownloadRequest request() const;

private:
    void start();

    Session& session_;
    Runner runner_;
    QLineEdit* input1_ = nullptr;
    QComboBox* combo31_ = nullptr;
    QComboBox* combo32_ = nullptr;
};

} // namespace velmora
