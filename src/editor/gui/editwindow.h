#pragma once

#include "common/json.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QPushButton;
class QScrollArea;

namespace velmora {

class FieldControl;
class Input1;
class Session;

// The product editor "edit": one product as a vertical form generated from
// the settings' "c" list of field ids, one field control per id, stacked in
// a scrolling panel. Built on first show and kept; closing hides it until
// mustclose is set. Positions are in twips.
class EditWindow : public QWidget {
    Q_OBJECT

public:
    explicit EditWindow(Session& session, QWidget* parent = nullptr);

    // Builds the form once; later calls do nothing.
    void build();
    bool isBuilt() const { return built_; }

    // Empties every field for a new product ("init") of the current account.
    void newProduct();
    // Loads product id0 of the current account into the fields.
    void editPro(qint64 id0);
    // The account whose product the fields hold; a save writes only there.
    const QString& account() const { return account_; }
    // Whether a field differs from the product as loaded or last saved.
    bool hasUnsavedChanges() const;
    // Checks every field; each control shows its own result. True when all pass.
    bool validateProduct();
    // "保存": checks, writes the row and reports productSaved.
    void saveEdits();

    // Moves every control placed after order by delta; the panel grows by delta.
    void moveBelow(int delta, int order);
    void setFieldShown(const QString& fieldId, bool show);

    // Runs each save; the program passes its busy guard here.
    void setSaveRunner(std::function<void(const std::function<void()>&)> runner) {
        saveRunner_ = std::move(runner);
    }

    // While false, closing only hides the window.
    bool mustclose = false;

    qint64 id() const { return id_; }
    const QStringList& fieldIds() const { return fieldIds_; }
    FieldControl* control(const QString& fieldId) const { return controls_.value(fieldId); }
    // Top of a field's control in the panel, in twips; -1 for a field not shown here.
    int topOf(const QString& fieldId) const;
    // Height the panel scrolls over, in twips.
    int scrollHeight() const { return scrollHeight_; }
    QScrollArea* panel() const { return panel_; }

Q_SIGNALS:
    // A product was saved; the grid shows page and reloads its lists and rows.
    void productSaved(int page);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void valueChanged(const QString& newvalue, const QString& key);
    void applySelector(const QString& key, const QString& newvalue);
    void focusFirstInput();
    void placeControl(FieldControl* control, int top);
    void resizeContent();
    QString pictureFolder() const;
    void writeProduct();
    // Takes the fields' values as the product's stored state.
    void keepSavedValues();
    // Shows the fields' hints again in place of the last check's messages.
    void clearMessages();

    Session& session_;
    QScrollArea* panel_;
    QWidget* content_;
    QPushButton* savb_;
    QPushButton* exib_;
    bool built_ = false;
    qint64 id_ = 0;
    QString account_;
    QHash<QString, Value> savedValues_;
    QStringList fieldIds_;
    QHash<QString, FieldControl*> controls_;
    std::vector<FieldControl*> byOrder_;
    std::vector<int> tops_;
    Input1* firstInput_ = nullptr;
    int scrollHeight_ = 0;
    std::function<void(const std::function<void()>&)> saveRunner_;
};

} // namespace velmora
