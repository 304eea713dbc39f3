/*
 * Turns the command line into Options, then plays an Animation element on a view and prints what
 * happened as a table. The work is split so that parseArguments rejects bad values before play
 * touches the run loop. During play, two sources append to one list of rows: LogContainer, when
 * the animation calls it, and the sampling loop, after each advance of the clock. The list is
 * therefore in order of occurrence, and it is printed once the run is over. The animation is
 * detached from its container and view before play returns.
 */
#include "tools/animplay/AnimPlay.h"

#include "animation/Animation.h"
#include "animation/AnimationContainer.h"
#include "animation/AnimationDecoder.h"

#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/gfx/Image.h"
#include "platform/layer/KeyPath.h"
#include "platform/layer/Layer.h"
#include "platform/render/Renderer.h"
#include "platform/ui/View.h"
#include "platform/xml/Document.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <sstream>

namespace animplay {

const char* const kUsage =
    "usage: animplay CASE.xml --frame x,y,w,h [--rotation deg] [--alpha a] [--sx f --sy f]\n"
    "                --sample t0:t1:dt [--csv] [--shot DIR]\n";

namespace {

// A number that must be all of the text (the readers stop at the first
// character that does not belong to a number).
std::optional<double> number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::size_t used = 0;
    double value = 0;
    std::istringstream in(text);
    // The classic locale fixes the decimal point as a dot, whatever locale the process runs in.
    in.imbue(std::locale::classic());
    in >> value;
    if (in.fail()) return std::nullopt;
    // At the end of the text tellg reports failure instead of a position, so that case is answered
    // separately. For 1.5x reading stops at position 3 of 4 and the text is refused.
    used = in.eof() ? text.size() : static_cast<std::size_t>(in.tellg());
    if (used != text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::vector<double>> numbers(const std::string& text, char separator, std::size_t count) {
    std::vector<double> out;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        auto v = number(part);
        if (!v) return std::nullopt;
        out.push_back(*v);
    }
    // getline yields no empty part after a final separator, so 1,2,3,4, would pass as four numbers
    // without the second test. An empty part in the middle is already refused by number.
    if (out.size() != count || (!text.empty() && text.back() == separator)) return std::nullopt;
    return out;
}

// What the report shows of a layer state.
struct Row {
    // The row holds its own layer state, so later changes to the layer do not alter rows that wait
    // to be printed.
    std::string kind;
    double t;
    layer::LayerState state;
    bool hidden;
};

std::string fixed(double v) {
    std::string s = base::formatC("%.3f", v);
    // A tiny negative such as -0.0001 rounds to -0.000; dropping the sign keeps reports equal when
    // they differ by rounding noise alone.
    if (s == "-0.000") s = "0.000";
    return s;
}

void writeRow(std::ostream& out, const Row& r, bool csv) {
    // The layer's angle is in radians and the report's in degrees. A state that yields no number
    // for the key path is reported as 0.
    auto rotation = layer::readKeyPath(r.state, "transform.rotation");
    const double degrees = rotation && rotation->number() ? *rotation->number() * 180 / std::numbers::pi : 0;
    const gfx::Rect& c = r.state.contentsRect;
    // The order and number of cells must match the names in writeHeader, as nothing else ties the
    // columns together.
    const std::vector<std::string> cells = {
        r.kind,
        fixed(r.t),
        fixed(r.state.position.x),
        fixed(r.state.position.y),
        fixed(r.state.bounds.size.width),
        fixed(r.state.bounds.size.height),
        fixed(r.state.opacity),
        fixed(degrees),
        fixed(c.origin.x),
        fixed(c.origin.y),
        fixed(c.size.width),
        fixed(c.size.height),
        r.hidden ? "1" : "0",
    };
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (csv) {
            out << (i ? "," : "") << cells[i];
        } else {
            const std::string& cell = cells[i];
            // The kind is left-aligned in 6 columns, which just fits "sample"; numbers are
            // right-aligned in 9. A longer cell is printed whole and shifts its line, and the size
            // test keeps the unsigned subtraction from wrapping.
            const std::size_t width = i == 0 ? 6 : 9;
            if (i) out << ' ';
            if (i == 0)
                out << cell << std::string(cell.size() < width ? width - cell.size() : 0, ' ');
            else
                out << std::string(cell.size() < width ? width - cell.size() : 0, ' ') << cell;
        }
    }
    out << '\n';
}

void writeHeader(std::ostream& out, bool csv) {
    const char* names[] = {"kind", "t", "x", "y", "width", "height", "opacity", "rotation",
                           "cx", "cy", "cw", "ch", "hidden"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        const std::string cell = names[i];
        if (csv) {
            out << (i ? "," : "") << cell;
        } else {
            // There is no size test here, so each name must fit its column; the longest, rotation,
            // takes 8 of 9.
            const std::size_t width = i == 0 ? 6 : 9;
            if (i) out << ' ';
            if (i == 0)
                out << cell << std::string(width - cell.size(), ' ');
            else
                out << std::string(width - cell.size(), ' ') << cell;
        }
    }
    out << '\n';
}

// Logs the calls of the animation as rows, with the layer's own values.
class LogContainer : public AnimationContainer {
public:
    // Keeps a reference to the caller's list, which must outlive every call the animation makes to
    // this container.
    LogContainer(std::vector<Row>& rows, double origin, float alpha)
        : rows_(rows), origin_(origin), alpha_(alpha) {}

    void onAnimationStart(Animation&) override { log("start"); }
    // One end call gives two rows with the same time and layer values: first what the end did,
    // then the end itself.
    void onAnimationEnd(Animation& a) override {
        // The end call keeps or resets just before it tells the container.
        log(a.isKeep ? "keep" : "reset");
        log("end");
    }
    float animationEntityAlpha() const override { return alpha_; }
    base::Strong<ui::View> animationComponentView() const override { return view.lock(); }

    // Weak, so the container does not keep the view alive; it has to be set before the animation
    // plays, or log drops its rows.
    base::Weak<ui::View> view;

private:
    void log(const char* kind) {
        auto v = view.lock();
        if (!v) return;
        // Times are counted from the play, like those of the samples. The model gives the layer's
        // own values, where the sampling loop asks for the values shown at that moment.
        rows_.push_back({kind, base::RunLoop::main().now() - origin_, v->layer()->model(), v->isHidden()});
    }

    std::vector<Row>& rows_;
    double origin_;
    float alpha_;
};

// A two-colour checker, so that moves of the contents rectangle show.
gfx::ImagePtr checker(const gfx::Rect& frame) {
    // Rounds up and clamps to 1 to 4096 pixels: a width of 100.2 gives 101, and a zero width still
    // gives a picture one pixel wide.
    const int w = std::max(1, std::min(4096, base::toIntSaturating(std::ceil(frame.size.width))));
    const int h = std::max(1, std::min(4096, base::toIntSaturating(std::ceil(frame.size.height))));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    // Squares are 20 pixels wide: at x 25, y 5 the sum 1 + 0 is odd and picks the first colour,
    // while x 25, y 25 gives 2 and the second.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<std::size_t>(y) * w + x] = ((x / 20 + y / 20) % 2) ? 0xff2f6db5u : 0xfff2c14eu;
    return gfx::Image::fromPixels({w, h}, std::move(pixels));
}

} // namespace

std::optional<Options> parseArguments(const std::vector<std::string>& args, std::string* error) {
    Options o;
    // Tracked apart from the values, because a frame or sample range of zeros is legal and could
    // not be told from a missing option.
    bool frame = false, sample = false;
    auto fail = [&](const std::string& message) -> std::optional<Options> {
        if (error) *error = message;
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves the loop's index past the value it returns, so the value is not read as an option.
        // It is taken even when it starts with a dash, which lets --rotation -30 work.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (arg == "--csv") {
            o.csv = true;
        } else if (arg == "--frame" || arg == "--sample" || arg == "--rotation" || arg == "--alpha" ||
                   arg == "--sx" || arg == "--sy" || arg == "--shot") {
            auto text = value();
            if (!text) return fail(arg + " needs a value");
            if (arg == "--frame") {
                auto v = numbers(*text, ',', 4);
                if (!v || (*v)[2] < 0 || (*v)[3] < 0) return fail("--frame takes x,y,w,h with w and h >= 0");
                o.frame = gfx::Rect(float((*v)[0]), float((*v)[1]), float((*v)[2]), float((*v)[3]));
                frame = true;
            } else if (arg == "--sample") {
                auto v = numbers(*text, ':', 3);
                // Equal times are allowed and give a single sample. The step must be above zero
                // because the sample count divides by it.
                if (!v || (*v)[0] < 0 || (*v)[1] < (*v)[0] || !((*v)[2] > 0))
                    return fail("--sample takes t0:t1:dt with 0 <= t0 <= t1 and dt > 0");
                o.from = (*v)[0];
                o.to = (*v)[1];
                o.step = (*v)[2];
                // Bounds the run and keeps the later conversion of the count to long in range;
                // 0:10:0.00001 asks for a million steps and is refused.
                if ((o.to - o.from) / o.step > 100000) return fail("--sample asks for more than 100000 samples");
                sample = true;
            } else if (arg == "--shot") {
                o.shotDir = *text;
            } else {
                auto v = number(*text);
                if (!v) return fail(arg + " takes a number");
                if (arg == "--rotation") o.rotation = *v;
                else if (arg == "--alpha") o.alpha = float(*v);
                else if (arg == "--sx") o.sx = float(*v);
                else o.sy = float(*v);
            }
        } else if (!arg.empty() && arg[0] != '-' && o.casePath.empty()) {
            // The first argument without a leading dash is the case file; a second one falls
            // through to the error below.
            o.casePath = arg;
        } else {
            return fail("unexpected argument " + arg);
        }
    }
    // Checked after the loop, so the arguments may come in any order.
    if (o.casePath.empty()) return fail("no case file");
    if (!frame) return fail("--frame is missing");
    if (!sample) return fail("--sample is missing");
    return o;
}

int play(const Options& options, std::ostream& out, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return 1;
    };
    auto doc = xml::Document::parseFile(options.casePath);
    if (!doc) return fail(options.casePath + ": not a readable XML file");
    if (doc->root().name() != "Animation") return fail(options.casePath + ": the root element is not \"Animation\"");
    if (!options.shotDir.empty()) {
        std::error_code ec;
        // A folder that already exists is not an error; failure is found here, before anything is
        // played.
        std::filesystem::create_directories(options.shotDir, ec);
        if (ec) return fail(options.shotDir + ": " + ec.message());
    }

    // The page and the object. The root stands in for a window, so that the
    // object's layer has a presentation.
    auto& loop = base::RunLoop::main();
    auto root = ui::View::create({0, 0, 1024, 768});
    root->setBackgroundColor(gfx::Color::white());
    root->layer()->setWindowRoot(true);
    auto object = ui::View::create(options.frame);
    object->setBackgroundColor(gfx::Color(0.85f, 0.2f, 0.2f, 1));
    object->layer()->setContents(checker(options.frame));
    if (options.rotation != 0)
        object->layer()->setValueForKeyPath("transform.rotation",
                                            layer::PropertyValue(options.rotation * std::numbers::pi / 180));
    object->setAlpha(options.alpha);
    root->addSubview(object);
    loop.runOneTurn();

    // The scale factors are set on the decoder class, not passed in, so they must be in place
    // before decode. They outlast this call, which is why both are set on every play.
    AnimationDecoder::setSX(options.sx);
    AnimationDecoder::setSY(options.sy);
    auto animation = AnimationDecoder::decode(doc->root());

    std::vector<Row> rows;
    // The loop's clock need not stand at zero, so sample and log times are measured from this
    // reading.
    const double origin = loop.now();
    auto container = std::make_shared<LogContainer>(rows, origin, options.alpha);
    container->view = object;
    // The view and container are attached before play, so that a start call made from within it is
    // logged.
    animation->setView(object);
    animation->setContainer(container);
    object->layer()->removeAllAnimations();
    animation->play();

    int status = 0;
    // The small addition absorbs division error: 0.3 / 0.1 comes out just under 3 and would lose
    // the last sample. With it, 0:0.3:0.1 gives count 3, and the loop, which includes both ends,
    // takes 4 samples.
    const auto count = static_cast<long>(std::floor((options.to - options.from) / options.step + 1e-9));
    for (long k = 0; k <= count; ++k) {
        // Computed from k instead of adding the step each time, so rounding errors do not pile up
        // over a long run.
        const double t = options.from + options.step * static_cast<double>(k);
        // Animation calls that fall due while the loop advances add their rows here, ahead of the
        // sample row pushed next.
        loop.runUntil(origin + t);
        rows.push_back({"sample", t, object->layer()->evaluate(loop.now()), object->isHidden()});
        if (!options.shotDir.empty()) {
            // Numbers are padded to four digits, as in frame-0007.png, so names sort in sample
            // order up to 9999.
            const std::string file =
                (std::filesystem::path(options.shotDir) / base::formatC("frame-%04ld.png", k)).string();
            auto image = render::Renderer::shared().renderAt(*root->layer(), loop.now());
            if (!image || !render::Renderer::writePng(*image, file)) {
                // A failed shot does not stop the run: later samples and the report still come
                // out, the status becomes 1, and the message names the last file that failed.
                if (error) *error = "cannot write " + file;
                status = 1;
            }
        }
    }

    writeHeader(out, options.csv);
    for (const Row& r : rows) writeRow(out, r, options.csv);

    // The container writes to the local list of rows, so the animation lets go of it before that
    // list is destroyed.
    animation->setContainer(nullptr);
    animation->setView(nullptr);
    object->removeFromSuperview();
    root->layer()->setWindowRoot(false);
    return status;
}

} // namespace animplay
