#pragma once

#include "KorvaneApp/AssistantScreen/TobrinHost.h"
#include "KorvaneApp/AssistantScreen/TobrinKit.h"
#include "KorvaneCore/assistant/AssistantMessagePart.h"
#include "KorvaneCore/assistant/PhotoCardDetails.h"
#include "KorvaneCore/assistant/PhotoCardExposure.h"
#include "KorvaneCore/assistant/PhotoCardFacts.h"

#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class ImageView;

// The texts and symbols of the cards above a user's message, decided without a display.
struct TobrinUserCardRules {
    // Five star symbols: filled up to the rating, outlined after it.
    static std::vector<std::string> starSymbols(std::int64_t rating);
    static std::string ratingText(std::int64_t rating); // "Rated 3 of 5"
    // An exposure cell's caption (upper case) and its value, or "—" without one.
    static std::string exposureCaption(const std::string& label);
    static std::string exposureValue(const std::optional<std::string>& value);
    // A file's trimmed name, or "Attachment" without one.
    static std::string uploadTitle(const AssistantFilePart& file);
    // "photo" for an image media type (the prefix compared exactly), else "doc.text".
    static std::string uploadSymbol(const AssistantFilePart& file);
    // The count of photos and what all of them share, joined by " · ".
    static std::string listFooterText(const std::vector<PhotoCardFacts>& facts);
};

// A one-point horizontal rule.
class TobrinCardRule : public QWidget {
public:
    explicit TobrinCardRule(QWidget* parent = nullptr);
};

// A symbol and a one-line text.
class TobrinMetaLine : public QWidget {
public:
    TobrinMetaLine(const std::string& symbol, const std::string& text, QWidget* parent = nullptr);
};

// Five stars, filled up to the rating.
class TobrinStarsView : public QWidget {
public:
    explicit TobrinStarsView(std::int64_t rating, QWidget* parent = nullptr);
    const std::vector<ImageView*>& stars() const { return stars_; }

private:
    std::vector<ImageView*> stars_;
};

// One exposure value under its caption.
class TobrinExposureCell : public QWidget {
public:
    TobrinExposureCell(const std::string& label, const std::optional<std::string>& value, bool divider,
                       QWidget* parent = nullptr);
    std::string caption() const;
    std::string value() const;
    bool hasDivider() const { return divider_; }

private:
    class Label* caption_;
    class Label* value_;
    bool divider_;
};

// Focal length, aperture, shutter and ISO side by side.
class TobrinExposureGrid : public QWidget {
public:
    explicit TobrinExposureGrid(const PhotoCardExposure& exposure, QWidget* parent = nullptr);
    const std::vector<TobrinExposureCell*>& cells() const { return cells_; }

private:
    std::vector<TobrinExposureCell*> cells_;
};

// The card of one uploaded file.
class TobrinUploadCardView : public QWidget {
public:
    explicit TobrinUploadCardView(const AssistantFilePart& file, QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

// The card of one attached library photo.
class TobrinPhotoCardView : public QWidget {
public:
    TobrinPhotoCardView(const PhotoCardDetails& details, TobrinHost* host, QWidget* parent = nullptr);
    void openPressed();
    QSize sizeHint() const override;

private:
    PhotoCardDetails details_;
    TobrinHostRef host_;
};

// One photo of a list.
class TobrinPhotoListRow : public TobrinClickableView {
public:
    TobrinPhotoListRow(const PhotoCardDetails& details, TobrinHost* host, QWidget* parent = nullptr);
};

// The closing line of a list: the count and what the photos share.
class TobrinPhotoListFooter : public QWidget {
public:
    explicit TobrinPhotoListFooter(const std::string& text, QWidget* parent = nullptr);
};

// Two or more attached photos as rows under one footer.
class TobrinPhotoListView : public QWidget {
public:
    TobrinPhotoListView(const std::vector<PhotoCardDetails>& photos, TobrinHost* host,
                        QWidget* parent = nullptr);
    const std::vector<TobrinPhotoListRow*>& rows() const { return rows_; }
    TobrinPhotoListFooter* footer() const { return footer_; }
    QSize sizeHint() const override;

private:
    std::vector<TobrinPhotoListRow*> rows_;
    TobrinPhotoListFooter* footer_ = nullptr;
};

} // namespace korvane
