#pragma once

#include "editor/gui/fieldcontrol.h"

#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;

namespace velmora {

class Session;

// The product's pictures side by side (at most the definition's "f", up to
// ten): the value is the ordered list of full paths. A picture is added from
// a file dialog when it is not larger than the "picsize" setting (or, when
// the upload fits larger pictures on the way, when it is a readable picture),
// and the last one can be removed.
class Pic4 : public FieldControl {
    Q_OBJECT

public:
    static constexpr int boxCount = 10;

    explicit Pic4(Session& session, QWidget* parent = nullptr);

    void init(const Dict& d, const Dict& baseData = Dict(), int orderNum = 0, int titleWidth = 1500,
              bool showTips = true, int titleAlign = 1) override;

    Value value() const override { return paths_; }
    void setValue(const Value& value) override;

    // "增加图片": asks for a file through the session's Interaction.
    void addPicture();
    // "删除最后一张".
    void deleteLast();

    // Path of the picture each box shows (the placeholder for an empty box).
    QString shownIn(int box) const;
    QLabel* box(int i) const { return boxes_[size_t(i)]; }

private:
    void showPicture(int box, const QString& path);
    int most() const;

    Session& session_;
    QGroupBox* frame_;
    std::vector<QLabel*> boxes_;
    std::vector<QString> shown_;
    QPushButton* add_;
    QPushButton* delete_;
    List paths_;
};

} // namespace velmora
