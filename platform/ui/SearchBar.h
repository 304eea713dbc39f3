#pragma once
// A search field. Its first subview is its background, which can be
// removed. A tap makes it the first responder; typed text changes the text
// and tells the delegate; the search and cancel buttons tell the delegate.
// Tests drive it with typeText, pressSearch and pressCancel.
#include "platform/gfx/Image.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {

class SearchBar;
class ImageView;
class Label;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual void searchBarTextDidBeginEditing(SearchBar* /*searchBar*/) {}
    virtual void searchBarTextDidChange(SearchBar* /*searchBar*/, const std::string& /*text*/) {}
    virtual void searchBarSearchButtonClicked(SearchBar* /*searchBar*/) {}
    virtual void searchBarCancelButtonClicked(SearchBar* /*searchBar*/) {}
    virtual void searchBarTextDidEndEditing(SearchBar* /*searchBar*/) {}
};

class SearchBar : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    SearchBar();
    explicit SearchBar(const gfx::Rect& frame);

public:
    static base::Strong<SearchBar> create(const gfx::Rect& frame = {0, 0, 320, 44}) {
        return base::make<SearchBar>(frame);
    }

    const std::string& text() const { return text_; }
    // Setting the text by code does not tell the delegate.
    void setText(const std::string& text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& placeholder);
    bool showsCancelButton = false;
    void setShowsCancelButton(bool shows, bool /*animated*/) { showsCancelButton = shows; }
    gfx::Color tintColor = gfx::Color::fromWhite(0.8f);

    void setDelegate(const std::weak_ptr<SearchBarDelegate>& d) { delegate_ = d; }
    std::shared_ptr<SearchBarDelegate> delegate() const { return delegate_.lock(); }

    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    // ---- test seams (the presenter's keyboard uses the same paths) ----
    void typeText(const std::string& text);
    void pressSearch();
    void pressCancel();

    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void layoutSubviews() override;

private:
    void refreshField();
    std::string text_;
    std::string placeholder_;
    std::weak_ptr<SearchBarDelegate> delegate_;
    base::Strong<ImageView> background_;
    base::Strong<View> field_;
    base::Strong<Label> fieldLabel_;
};

} // namespace ui
