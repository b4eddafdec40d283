#pragma once

#include "backoffice/login.h"

#include <QString>
#include <QStringList>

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

// False when the mark could not be written; *failure (when given) then names
// the file and the system's reason.
bool writePostingMark(const Session& session, const PostingMark& mark, QString* failure = nullptr);
std::optional<PostingMark> readPostingMark(const Session& session);
void removePostingMark(const Session& session);

// The err of a product whose cut-off post could not be matched to one
// listing for certain, followed by the ids of the listings it may have made.
inline constexpr auto interruptedPostErr = u"上传中断，请到后台核对后再上传";

struct InterruptedPost {
    enum class Outcome {
        None,       // no post was cut short, or it made no listing
        Adopted,    // the listing it made is now the product's
        Marked,     // no single listing is certainly its own: the product is marked and not posted
        Unsettled,  // the lists or the product could not be read or written: nothing may be posted
    };
    Outcome outcome = Outcome::None;
    qint64 id = 0;          // the adopted or marked product
    QStringList candidates; // Marked: the listings the search found
};

// Settles a post cut short. The back office's lists are searched for the
// product's title; a listing is taken as the one that post made only when it
// is the one listing whose title (after the title's rules), price table and
// category equal the product's, and no product of any account holds it: its
// id, "uploaded" and "under audit" go into the product's row. When listings
// were found but none of them is certain, the product's row says so
// (interruptedPostErr with the found ids) and the product is not posted.
InterruptedPost settleInterruptedPost(CommandContext& cx, const LoginWaits& waits);

} // namespace velmora
