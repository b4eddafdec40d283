#pragma once

#include <QHeaderView>

namespace velmora {

// Column header whose first section is a tick box: clicking it flips the box
// and reports the new state.
class TickHeader : public QHeaderView {
    Q_OBJECT

public:
    explicit TickHeader(QWidget* parent = nullptr);

    bool isTicked() const { return ticked_; }
    // Sets the box without reporting it.
    void setTicked(bool ticked);

Q_SIGNALS:
    void tickToggled(bool ticked);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    bool ticked_ = false;
};

} // namespace velmora
