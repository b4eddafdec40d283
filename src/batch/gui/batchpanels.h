#pragma once

#include "batch/batchedit.h"

#include <QWidget>

class QComboBox;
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

// "editpic": pictures are changed with other programs in the picture folder;
// the panel explains that and opens the folder.
class PicturePanel : public QWidget {
    Q_OBJECT
public:
    explicit PicturePanel(QWidget* parent = nullptr);

Q_SIGNALS:
    void openFolder();
    void openHelp();
};

} // namespace velmora
