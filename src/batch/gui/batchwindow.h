#pragma once

#include "batch/batchedit.h"
#include "imaging/picturefit.h"

#include <QWidget>

#include <optional>

class QPushButton;
class QScrollArea;
class QTreeWidget;

namespace velmora {

class FieldControl;
class NumberEditPanel;
class PicturePanel;
class Session;
class TextEditPanel;

// "批量修改" (batch): the batch-editable fields on the left; on the right the
// panel that suits the chosen one. "确定" writes the edit into every ticked
// product; the window stays open for the next edit.
class BatchWindow : public QWidget {
    Q_OBJECT
public:
    explicit BatchWindow(Session& session, QWidget* parent = nullptr);

    // Title of the field to select when the window loads.
    QString curtitle;
    // Starts the upload the seller accepts after an edit.
    UploadProducts upload;

    // Centres the window, lists the fields and selects the one of curtitle.
    void load();
    // Another field chosen from the batch menu while the window is open: its
    // panel shows, emptied; the field already shown stays as it is.
    void chooseField(const QString& title);
    // Shows the panel of the selected field, emptied.
    void showFieldEditor();
    // "确定": the edit as entered, written into the ticked products.
    void applyEdit();
    // "预览": the first ticked products as they are and as the edit would leave them.
    void showPreview();
    // "撤销上次批量修改".
    void undoLastChange();
    // The picture panel's "压缩选中产品的图片": the ticked products' pictures fitted.
    void fitPictures();
    // The picture panel's "预览": the first ticked product's first picture
    // as it is and as the run would leave it.
    void previewPicture();
    // The edit the visible panel holds for the selected field.
    BatchEdit currentEdit() const;

    QTreeWidget* fieldTree() const { return tree_; }
    QString selectedField() const;
    TextEditPanel* textPanel() const { return text_; }
    NumberEditPanel* numberPanel() const { return number_; }
    PicturePanel* picturePanel() const { return pictures_; }
    FieldControl* listControl() const { return list_; }
    FieldControl* comboControl() const { return combo_; }
    FieldControl* categoryControl() const { return category_; }
    FieldControl* attributeControl() const { return attributes_; }
    QPushButton* okButton() const { return ok_; }
    QTreeWidget* previewList() const { return preview_; }

private:
    void hideAllPanels();
    void placePanel(QWidget* panel, int topTwips = 240);
    void growScrollHeight(int twips);
    FieldControl* makeControl(int kind);
    // The picture panel's options with the watermark picture read; nothing
    // when that picture cannot be read (the person is told).
    std::optional<FitOptions> pictureOptions();

    Session& session_;
    QTreeWidget* tree_;
    QScrollArea* scroll_;
    QWidget* canvas_;
    TextEditPanel* text_;
    NumberEditPanel* number_;
    PicturePanel* pictures_;
    FieldControl* list_;
    FieldControl* combo_;
    FieldControl* category_;
    FieldControl* attributes_;
    QPushButton* ok_;
    QTreeWidget* preview_;
};

} // namespace velmora
