/*
 * Gives article picture uploads one error type, so a caller can branch on kind() and show the text
 * held by the Error base. The constructor is private, so an error made here comes from a factory
 * that pairs a case with its text; only serverError takes that text from its caller.
 */
#pragma once

#include "Base/Error.h"

#include <string>

namespace korvane {

class ArticleImageUploadError : public Error {
public:
    enum class Case { serverError, invalidResponse, unreadableImage, unauthorized };

    static ArticleImageUploadError serverError(std::string message) {
        return ArticleImageUploadError(Case::serverError, std::move(message));
    }
    static ArticleImageUploadError invalidResponse() {
        return ArticleImageUploadError(Case::invalidResponse, "Invalid server response");
    }
    static ArticleImageUploadError unreadableImage() {
        return ArticleImageUploadError(Case::unreadableImage, "That picture could not be read");
    }
    static ArticleImageUploadError unauthorized() {
        return ArticleImageUploadError(Case::unauthorized, "Please sign in again");
    }

    Case kind() const noexcept { return kind_; }

private:
    ArticleImageUploadError(Case kind, std::string text)
        : Error(std::move(text))
        , kind_(kind) {}

    Case kind_;
};

} // namespace korvane
