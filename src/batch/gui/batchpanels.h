#pragma once

#include "batch/batchedit.h"
#include "imaging/picturefit.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QLineEdit;
class QPlainTextEdit;

namespace velmora {

// "editText": texts to add at the start and end, a find-and-replace pair and
// a new text over the whole value.
class TextEditPanel : public QWidget {
    Q_OBJECT
public:
    explicit TextEditPanel(QWidget* parent = nullptr);
    TextEdit edit() const;
    void init(); // empties every box

    QLineEdit* startBox() const { return start_; }
    QLineEdit* endBox() const { return end_; }
    QLineEdit* findBox() const { return find_; }
    QLineEdit* replaceBox() const { return replace_; }
    QPlainTextEdit* newTextBox() const { return newText_; }

private:
    QLineEdit* start_;
    QLineEdit* end_;
    QLineEdit* find_;
    QLineEdit* replace_;
    QPlainTextEdit* newText_;
};

// "editdigi": a method and operand applied to the old value, or a new value.
// A number box that holds no valid number keeps the focus.
class NumberEditPanel : public QWidget {
    Q_OBJECT
public:
    explicit NumberEditPanel(QWidget* parent = nullptr);
    NumberEdit edit() const;
    void init(); // empties both number boxes

    QComboBox* methodBox() const { return method_; }
    QLineEdit* operandBox() const { return operand_; }
    QLineEdit* newValueBox() const { return newValue_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox* method_;
    QLineEdit* operand_;
    QLineEdit* newValue_;
};

// "editpic": the picture tools. The ticked products' pictures fitted to the
// upload limits (longest side, file size), optionally with a watermark (text
// or a PNG) and on a white square canvas; one picture shown before and
// after with these settings; the last run undone; the picture folder opened.
class PicturePanel : public QWidget {
    Q_OBJECT
public:
    explicit PicturePanel(QWidget* parent = nullptr);

    // The limits and the watermark as entered; the watermark picture is named
    // by watermarkFile(), not read.
    FitOptions options() const;
    QString watermarkFile() const;
    void setWatermarkFile(const QString& path);
    // The file size limit shown at first, in KB.
    void setLargestKb(int kb);
    // The picture as it is and as the run would make it, each under its
    // caption.
    void showPreview(const QByteArray& before, const QString& beforeCaption, const QByteArray& after,
                     const QString& afterCaption);

Q_SIGNALS:
    void previewPicture();
    void fitPictures();
    void undoPictures();
    void chooseWatermark();
    void openFolder();

private:
    QSpinBox* side_;
    QSpinBox* kb_;
    QCheckBox* watermark_;
    QLineEdit* text_;
    QLineEdit* file_;
    QComboBox* corner_;
    QSpinBox* margin_;
    QSpinBox* opacity_;
    QCheckBox* square_;
    QLabel* before_;
    QLabel* after_;
    QLabel* beforeText_;
    QLabel* afterText_;
};

} // namespace velmora
