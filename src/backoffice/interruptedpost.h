#pragma once

#include "backoffice/login.h"

#include <QString>

#include <optional>

namespace velmora {

struct CommandContext;
class Session;

// The product whose new listing is being posted. It is written into the
// account's data folder just before the post and taken away once the back
// office's answer is known, so that a post cut short (the program killed,
// the answer lost) is known at the next upload.
struct PostingMark {
    qint64 id = 0;
    QString title;
};

bool writePostingMark(const Session& session, const PostingMark& mark);
std::optional<PostingMark> readPostingMark(const Session& session);
void removePostingMark(const Session& session);

struct InterruptedPost {
    enum class Outcome {
        None,       // no post was cut short, or it made no listing
        Adopted,    // the listing it made is now the product's
        Unsettled,  // the lists or the product could not be read or written: nothing may be posted
    };
    Outcome outcome = Outcome::None;
    qint64 id = 0; // the adopted product
};

// Settles a post cut short: the back office's lists are searched for the
// product's title, and a listing no product of the account knows is taken
// as the one that post made: its id, "uploaded" and "under audit" go into
// the product's row, so that the product is not posted a second time.
InterruptedPost settleInterruptedPost(CommandContext& cx, const LoginWaits& waits);

} // namespace velmora
