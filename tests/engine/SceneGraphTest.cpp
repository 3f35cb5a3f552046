/*
 * Checks how nodes are placed, ordered, hidden and destroyed, and what sprites do when their
 * picture cannot be used. The first tests work on bare nodes with no device, since transforms and
 * child order need no frame. The others build a scene through a test device, which owns it and
 * advances it by whole frames. Raw pointers to nodes are kept only for looking: the parent owns
 * the node, and such a pointer is good only while the node lives. Picture failures are followed
 * from the asset records and the log to the size and colour of the sprite drawn.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "engine/Actions.h"
#include "engine/Assets.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "tests/engine/TestApp.h"

using namespace engine;

TEST(SceneGraph, ChildOfRotatedScaledAnchoredParentLandsWhereExpected) {
    Node parent;
    parent.setContentSize({100, 50});
    parent.setAnchorPoint({0.5f, 0.5f});
    parent.setPosition({200, 100});
    parent.setRotation(90);  // clockwise
    parent.setScale(2);
    Node* child = parent.addChild(Node::create());
    // Half the parent's content size is the parent's centre, which is its position.
    child->setPosition({50, 25});
    // The child's origin sits at (50, 25) in the parent, which is the parent's anchor, so rotation
    // and scale leave it in place at (200, 100).
    Point2 centre = child->convertToWorldSpace({0, 0});
    EXPECT_NEAR(centre.x, 200, 1e-3);
    EXPECT_NEAR(centre.y, 100, 1e-3);
    // One unit along the parent's x axis is two units down on screen after a clockwise quarter turn.
    child->setPosition({51, 25});
    Point2 moved = child->convertToWorldSpace({0, 0});
    EXPECT_NEAR(moved.x, 200, 1e-3);
    // The offset (1, 0) is doubled to (2, 0), and the clockwise quarter turn makes it (0, -2).
    // With y growing upwards that gives 100 - 2 = 98.
    EXPECT_NEAR(moved.y, 98, 1e-3);
    // The child has no rotation of its own, so the 90 degrees come entirely from the parent.
    EXPECT_NEAR(child->nodeToWorldTransform().rotationDegrees(), 90, 1e-3);
    // And back again.
    Point2 local = child->convertToNodeSpace(moved);
    EXPECT_NEAR(local.x, 0, 1e-3);
    EXPECT_NEAR(local.y, 0, 1e-3);
}

TEST(SceneGraph, DrawOrderIsZThenArrivalAndReorderMovesToTheEnd) {
    Node root;
    Node* a = root.addChild(Node::create(), 1);
    Node* b = root.addChild(Node::create(), 0);
    Node* c = root.addChild(Node::create(), 1);
    Node* d = root.addChild(Node::create(), -1);
    std::vector<Node*> order;
    for (auto& ch : root.getChildren()) order.push_back(ch.get());
    // The list is already sorted right after the adds, with no frame needed. a and c share z 1 and
    // keep their order of arrival.
    EXPECT_EQ(order, (std::vector<Node*>{d, b, a, c}));
    // The z value is unchanged, yet a still counts as newly arrived and goes behind c in the list.
    root.reorderChild(a, 1);
    order.clear();
    for (auto& ch : root.getChildren()) order.push_back(ch.get());
    EXPECT_EQ(order, (std::vector<Node*>{d, b, c, a}));
}

TEST(SceneGraph, RemovedNodeLivesUntilTheEndOfTheFrame) {
    // Writes through the pointer when destroyed, so the flag has to outlive the node. That is why
    // the flags are declared before the device, which is torn down first.
    struct Probe : Node {
        bool* destroyed;
        explicit Probe(bool* d) : destroyed(d) {}
        ~Probe() override { *destroyed = true; }
    };
    bool destroyed = false;
    bool seenAliveAfterRemoval = false;
    Probe* probe = nullptr;
    auto device = enginetest::makeDevice([&](Director& d) {
        auto scene = Scene::create(d);
        probe = scene->addChild(std::make_unique<Probe>(&destroyed));
        // The call comes after removeSelf in the same sequence, so it also shows that removal does
        // not cut off the actions still to run in that frame. By then the node has no parent but
        // has not been destroyed.
        probe->runAction(actions::sequence(actions::delay(0.05), actions::removeSelf(), actions::call([&] {
                                               // Still a valid object in the frame it was removed in.
                                               seenAliveAfterRemoval =
                                                   !destroyed && probe->getParent() == nullptr;
                                           })));
        return scene;
    });
    // The 0.05 delay has to outlast these two frames and run out in the third. A different frame
    // length would need different counts.
    device->frames(2);
    EXPECT_FALSE(destroyed);
    device->frames(1);
    EXPECT_TRUE(seenAliveAfterRemoval);
    EXPECT_TRUE(destroyed);
}

TEST(SceneGraph, VisibilityIsInheritedButOpacityIsNot) {
    auto device = enginetest::makeDevice([](Director& d) {
        auto scene = Scene::create(d);
        Node* parent = scene->addChild(Node::create());
        parent->setTag(1);
        parent->setOpacity(10);
        Node* child = parent->addChild(Node::create());
        child->setTag(2);
        parent->setVisible(false);
        return scene;
    });
    for (const auto& info : device->nodes()) {
        if (info.tag == 2) {
            // The child was never hidden itself, so the reported visibility takes its ancestors
            // into account. The opacity is the child's own 255, untouched by the parent's 10.
            EXPECT_FALSE(info.visible);
            EXPECT_EQ(info.opacity, 255);
        }
    }
}

TEST(SceneGraph, MissingPictureIsReportedOnceAndGetsAPlaceholderSize) {
    auto device = enginetest::makeDevice(
        [](Director& d) {
            auto scene = Scene::create(d);
            scene->addChild(Sprite::create(d, "GENERAL/no_such_picture.png"))->setPosition({160, 120});
            // A second sprite asks for the same name at the same place, so the failed lookup is
            // repeated while the pixel read below stays the same whichever sprite is on top.
            scene->addChild(Sprite::create(d, "GENERAL/no_such_picture.png"))->setPosition({160, 120});
            return scene;
        },
        true);
    device->frames(2);
    EXPECT_EQ(device->director().assets().missing().count("GENERAL/no_such_picture.png"), 1u);
    auto* sprite = device->findNode<Sprite>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), (Size2{64, 64}));
    // The placeholder is drawn: its top-left square is magenta.
    Rgba p = device->pixel(136, 144);
    EXPECT_GT(p.r, 200);
    EXPECT_LT(p.g, 40);
    EXPECT_GT(p.b, 200);
}

// Pictures that cannot be trusted: each is reported once as damaged, naming its file and what is
// wrong with it, and is drawn as the placeholder; a giant is never decoded.
TEST(SceneGraph, DamagedAndGiantPicturesAreRefusedWithThePlaceholder) {
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // picked.
    char pattern[] = "/tmp/quorvel-pictures-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/assets/GRAPHICS/ITEMS/coin_1.png", std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Stops here if the picture could not be opened, which would leave the string empty. It also
    // means the third kept for the truncated case is at least 67 bytes, enough to hold the whole
    // PNG header that is read back later.
    ASSERT_GT(png.size(), 200u);
    std::string giant = png;  // the header's width and height (bytes 16-23) say 30000 x 30000
    // PNG stores sizes with the high byte first, and 0x7530 is 30000. The explicit length 4 is
    // needed because the text starts with zero bytes, where a plain C string would end.
    for (int at : {16, 20}) giant.replace(at, 4, std::string("\x00\x00\x75\x30", 4));
    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"garbage.png", "this is not a picture", "not a readable PNG"},
        {"truncated.png", png.substr(0, png.size() / 3), "cannot be decoded"},
        {"giant.png", giant, "30000x30000"},
    };
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the scene loads them.
    for (const auto& c : cases) std::ofstream(dir + "/" + c.name, std::ios::binary) << c.bytes;

    auto device = enginetest::makeDevice(
        [&](Director& d) {
            auto scene = Scene::create(d);
            for (const auto& c : cases)
                scene->addChild(Sprite::create(d, dir + "/" + c.name))->setPosition({160, 120});
            return scene;
        },
        true);
    device->frames(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name;
        EXPECT_EQ(device->director().assets().damaged().count(path), 1u);
        EXPECT_EQ(device->director().assets().missing().count(path), 0u);
        // The opening bracket ties the match to this exact path, and the reason checked below
        // follows it.
        const std::string line = "damaged picture " + path + " (";
        EXPECT_EQ(device->log().count(line), 1) << "reported once:\n" << device->log().text();
        for (const std::string& m : device->log().messages())
            if (m.find(line) != std::string::npos) {
                EXPECT_NE(m.find(c.says), std::string::npos) << m;
            }
    }
    // The truncated picture keeps the sane size of its header; the others take the placeholder's.
    int w = 0, h = 0;
    ASSERT_TRUE(readPngSize(dir + "/truncated.png", w, h));
    const Size2 truncatedSize{static_cast<float>(w), static_cast<float>(h)};
    for (auto* sprite : device->findNodes<Sprite>()) {
        const Size2 size = sprite->getContentSize();
        EXPECT_TRUE(size == (Size2{64, 64}) || size == truncatedSize) << size.width << "x" << size.height;
    }
    // All three sprites share one position and z, so the giant, added last, is on top. Its
    // placeholder is 64 by 64, which puts this point in the top-left square.
    Rgba p = device->pixel(136, 144);
    EXPECT_GT(p.r, 200);
    EXPECT_LT(p.g, 40);
    EXPECT_GT(p.b, 200);
    // The device goes before the folder, so nothing that loaded these pictures outlives their
    // files.
    device.reset();
    std::filesystem::remove_all(dir);
}
