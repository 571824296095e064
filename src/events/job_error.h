#pragma once
// How an update job ended when it did not finish its work: stopped by its cancel flag, or failed with a
// ready-to-show text. Callers decide by the kind, never by the text: a server or system text may read like
// anything. A cancelled job's text is "cancelado", what the tool modes' logs write for it.
#include <concepts>
#include <iosfwd>
#include <string>
#include <utility>

namespace qo {

class JobError {
public:
    enum class Kind { cancelled, failed };

    // The job stopped because its cancel flag was set.
    static JobError cancelled();

    // A failure with its ready-to-show text (util/error_detail.h may have marked a log detail in it). Every
    // error text of a flow converts to one implicitly, so `return std::unexpected(text)` reports a failure.
    template <class Text>
        requires std::constructible_from<std::string, Text&&>
    JobError(Text&& text) : kind_(Kind::failed), text_(std::forward<Text>(text)) {}

    Kind kind() const { return kind_; }
    bool is_cancelled() const { return kind_ == Kind::cancelled; }
    const std::string& text() const { return text_; }

    // Same kind and text; a text compared with a JobError stands for a failure with that text.
    bool operator==(const JobError&) const = default;

private:
    JobError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

// Writes the text, for logs and test messages.
std::ostream& operator<<(std::ostream& out, const JobError& error);

}  // namespace qo
