#pragma once
// A customisation screen for the tests: the avatar scene with UI templates the panels copy.
//
//   Row template (inactive)        Label template      Wardrobe button template
//   ├─ DnaEditorRow                └─ Text             ├─ Button, WardrobeButton
//   ├─ Slider                                          └─ Label: Text
//   └─ Label: Text
//                                                      Colour button template
//                                                      ├─ Button, Image, ColorButton
//                                                      └─ Label: Text "swatch"

#include <string>
#include <vector>

#include "platform/avatar/customisation.h"
#include "platform/clock.h"
#include "platform/engine_flags.h"
#include "platform/ui.h"
#include "tests/support/avatar_scene.h"

namespace kelo::testing {

// Counts the avatar's updates (every build, reshape and re-texture raises one).
class UpdateCounter final : public Component {
    KELO_COMPONENT(UpdateCounter)
public:
    int updates = 0;
    void updated(AvatarData&) { ++updates; }
};

class CustomisationScene : public AvatarScene {
protected:
    void SetUp() override {
        AvatarScene::SetUp();
        Culture::setCurrent("en-US");
        engineFlags().developmentBuild = true;
    }
    void TearDown() override {
        engineFlags().developmentBuild = true;
        AvatarScene::TearDown();
    }

    // A built avatar of the race with an update counter.
    AvatarComponent& builtAvatar(const std::string& race = "HumanFemale") {
        AvatarComponent& avatar = addAvatar(race);
        countUpdates(avatar);
        frame();
        counter->updates = 0;
        return avatar;
    }

    // Points `counter` at a new counter of the avatar's updates.
    void countUpdates(AvatarComponent& avatar) {
        counter = &avatar.sceneObject().addComponent<UpdateCounter>();
        avatar.characterUpdated.add(*counter, &UpdateCounter::updated);
    }

    SceneObject& uiObject(const std::string& name, SceneObject* parent = nullptr) {
        SceneObject& object = world.createObject<RectTransform>(name);
        if (parent) object.transform().setParent(&parent->transform());
        return object;
    }

    SceneObject& rowTemplate() {
        SceneObject& row = uiObject("DnaRow");
        row.setActive(false);
        row.addComponent<DnaEditorRow>();
        row.addComponent<Slider>();
        uiObject("Label", &row).addComponent<Text>();
        return row;
    }

    SceneObject& labelTemplate() {
        SceneObject& label = uiObject("LabelTemplate");
        uiObject("Text", &label).addComponent<Text>();
        return label;
    }

    SceneObject& wardrobeButtonTemplate() {
        SceneObject& button = uiObject("WardrobeButtonTemplate");
        button.addComponent<Button>();
        button.addComponent<WardrobeButton>();
        uiObject("Label", &button).addComponent<Text>();
        return button;
    }

    SceneObject& colorButtonTemplate() {
        SceneObject& button = uiObject("ColorButtonTemplate");
        button.addComponent<Button>();
        button.addComponent<Image>().setColor(Color::red());
        button.addComponent<ColorButton>();
        uiObject("Label", &button).addComponent<Text>().setText("swatch");
        return button;
    }

    // The first text of every child of the panel, in child order.
    static std::vector<std::string> texts(const SceneObject& panel) {
        std::vector<std::string> out;
        for (Transform* child : panel.transform().children())
            out.push_back(child->sceneObject().getComponentInChildren<Text>(true)->text());
        return out;
    }

    // The children of the panel that are not waiting for destruction.
    static std::vector<SceneObject*> standing(const SceneObject& panel) {
        std::vector<SceneObject*> out;
        for (Transform* child : panel.transform().children())
            if (!child->sceneObject().destroyQueued()) out.push_back(&child->sceneObject());
        return out;
    }

    static float dna(const AvatarComponent& avatar, const char* name) { return avatar.getDna().at(name).get(); }

    UpdateCounter* counter = nullptr;
};

using Texts = std::vector<std::string>;

}  // namespace kelo::testing
