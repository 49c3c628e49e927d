/*
 * Builds one HTML page that replays a recorded run in the browser, together with the report text
 * and the pictures. The recording is thinned if it is long, written as JSON into a script element
 * and read back from there by the page's own script, which draws two canvases from it. Positions
 * travel as whole millimetres and the script divides them by 1000. The element ids in the markup,
 * the JSON keys and the names used in the script form one contract and have to change together.
 */
#include "demo/replay_page.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace kelo::demo {

namespace {

// Goes through the text once, so the ampersands it writes are not escaped again. Single quotes
// pass unchanged, which means attribute values built with it must stand in double quotes.
std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Millimetres are plenty for a replay and keep the page small.
long mm(float metres) { return std::lround(double(metres) * 1000); }

// The recording as the page's script reads it.
std::string replayData(const DemoRecording& rec) {
    using nlohmann::json;
    // Rounds up so that the kept frames never exceed the limit. If the limit were 1000, 2500
    // frames would give a stride of 3 and keep 834, where rounding down would give 2 and keep
    // 1250.
    const int stride = rec.frames > kMaxReplayFrames ? (rec.frames + kMaxReplayFrames - 1) / kMaxReplayFrames : 1;
    json data;
    // Fewer poses at a lower rate keep the replay at its real speed: 60 per second with a stride
    // of 3 plays as 20. The script multiplies by the stride again to show the recorded time.
    data["fps"] = rec.fps / float(stride);
    data["stride"] = stride;
    data["bones"] = rec.layout.names;
    // Indices into the bones; the script draws no line for a bone whose parent is negative.
    data["parents"] = rec.layout.parents;
    data["head"] = rec.layout.head;
    // Without a positive recorded radius the head is drawn with 0.1 m, sent as 100.
    data["headRadius"] = mm(rec.afterDna.headRadius > 0 ? rec.afterDna.headRadius : 0.1f);
    data["fov"] = rec.cameraFieldOfView;
    json poses = json::array(), cameras = json::array(), players = json::array(), frames = json::array();
    const size_t bones = size_t(rec.layout.size());
    // One entry goes into each of the four arrays per pass, so the script can use a single index
    // for all of them. The last frame may be skipped: 11 frames with a stride of 3 keep 0, 3, 6
    // and 9.
    for (int f = 0; f < rec.frames; f += stride) {
        // The original frame number, which the script needs to compare with the marks and to show
        // the time.
        frames.push_back(f);
        json pose = json::array();
        const Vector3* p = rec.pose(f);
        // Flattens the pose so that bone b sits at 3b, 3b + 1 and 3b + 2, where the script's point
        // function looks for it.
        for (size_t b = 0; b < bones; ++b) {
            pose.push_back(mm(p[b].x));
            pose.push_back(mm(p[b].y));
            pose.push_back(mm(p[b].z));
        }
        poses.push_back(std::move(pose));
        // The position and rotation lists are indexed by frame without a check, so each must hold
        // at least rec.frames entries.
        const Vector3 c = rec.cameraPositions[size_t(f)];
        const Quaternion q = rec.cameraRotations[size_t(f)];
        // Three millimetre values, then the quaternion from index 3 on, where the script slices it
        // off. The rotation stays unrounded because its components lie between -1 and 1.
        cameras.push_back({mm(c.x), mm(c.y), mm(c.z), q.x, q.y, q.z, q.w});
        const Vector3 r = rec.playerPositions[size_t(f)];
        const Quaternion h = rec.playerRotations[size_t(f)];
        players.push_back({mm(r.x), mm(r.y), mm(r.z), h.x, h.y, h.z, h.w});
    }
    data["frames"] = std::move(frames);
    data["poses"] = std::move(poses);
    data["cameras"] = std::move(cameras);
    data["players"] = std::move(players);
    json marks = json::array();
    // Marks keep their original frame numbers and are not thinned. The script shows the label of
    // the last listed mark whose frame is not after the current one, so they should be in frame
    // order.
    for (const ScriptMark& m : rec.marks) marks.push_back({{"frame", m.frame}, {"label", m.label}});
    data["marks"] = std::move(marks);
    // Throws if a string, such as a bone name or a label, is not valid UTF-8.
    std::string text = data.dump();
    // Nothing inside the script element may close it.
    std::string safe;
    safe.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // In JSON this character can occur only inside strings, where the escape parses back to
        // the same character. HTML entities would not work, as browsers do not decode them inside
        // a script element.
        if (text[i] == '<') {
            safe += "\\u003c";
        } else {
            safe += text[i];
        }
    }
    return safe;
}

// The minimum width of #status keeps the slider beside it from changing length while the text
// stays within that width.
constexpr const char* kStyle = R"(
body { font-family: "DejaVu Sans", Verdana, sans-serif; margin: 0; background: #f4f4f6; color: #222; }
header { background: #23232b; color: #fff; padding: 14px 24px; }
header h1 { margin: 0; font-size: 22px; }
main { padding: 16px 24px; max-width: 1500px; }
section { background: #fff; border: 1px solid #ddd; border-radius: 6px; padding: 12px 16px; margin-bottom: 16px; }
h2 { font-size: 18px; margin: 4px 0 10px; }
.views { display: flex; gap: 16px; flex-wrap: wrap; }
.view { text-align: center; }
canvas { background: #fbfbfd; border: 1px solid #ccc; }
.controls { display: flex; align-items: center; gap: 12px; margin-top: 10px; }
.controls input[type=range] { flex: 1; }
button { font-size: 15px; padding: 4px 16px; }
#status { font-family: "DejaVu Sans Mono", monospace; min-width: 22em; }
pre { font-family: "DejaVu Sans Mono", monospace; font-size: 13px; overflow-x: auto; }
figure { margin: 0 0 18px; }
figure img { max-width: 100%; border: 1px solid #ddd; }
figcaption { font-size: 14px; color: #555; }
)";

// The replay: both views drawn from the recorded frames on every change of frame.
constexpr const char* kScript = R"(
"use strict";
window.addEventListener("error", function (e) {
  document.body.dataset.scriptError = String(e.message || e);
});
(function () {
  const data = JSON.parse(document.getElementById("replay-data").textContent);
  const count = data.poses.length;
  const slider = document.getElementById("frame");
  const play = document.getElementById("play");
  const status = document.getElementById("status");
  const front = document.getElementById("front").getContext("2d");
  const orbit = document.getElementById("orbit").getContext("2d");
  slider.max = String(Math.max(count - 1, 0));

  function rotate(q, v) {  // q = [x, y, z, w]
    const x = q[0], y = q[1], z = q[2], w = q[3];
    const tx = 2 * (y * v[2] - z * v[1]), ty = 2 * (z * v[0] - x * v[2]), tz = 2 * (x * v[1] - y * v[0]);
    return [v[0] + w * tx + (y * tz - z * ty), v[1] + w * ty + (z * tx - x * tz), v[2] + w * tz + (x * ty - y * tx)];
  }
  function inverse(q) { return [-q[0], -q[1], -q[2], q[3]]; }
  function point(pose, i) { return [pose[3 * i] / 1000, pose[3 * i + 1] / 1000, pose[3 * i + 2] / 1000]; }

  function drawBones(ctx, project, pose, color) {
    ctx.strokeStyle = color; ctx.fillStyle = color; ctx.lineWidth = 3; ctx.lineCap = "round";
    const shown = data.bones.map(function (_, i) { return project(point(pose, i)); });
    data.parents.forEach(function (p, i) {
      if (p < 0 || !shown[i] || !shown[p]) return;
      ctx.beginPath(); ctx.moveTo(shown[p][0], shown[p][1]); ctx.lineTo(shown[i][0], shown[i][1]); ctx.stroke();
    });
    shown.forEach(function (s) {
      if (!s) return;
      ctx.beginPath(); ctx.arc(s[0], s[1], 3.5, 0, 2 * Math.PI); ctx.fill();
    });
    if (data.head >= 0) {
      const h = point(pose, data.head), r = data.headRadius / 1000;
      const c = project([h[0], h[1] + r, h[2]]), top = project([h[0], h[1] + 2 * r, h[2]]);
      if (c && top) {
        ctx.beginPath(); ctx.arc(c[0], c[1], Math.abs(c[1] - top[1]), 0, 2 * Math.PI); ctx.stroke();
      }
    }
  }

  function clear(ctx, title) {
    const w = ctx.canvas.width, h = ctx.canvas.height;
    ctx.fillStyle = "#fbfbfd"; ctx.fillRect(0, 0, w, h);
    ctx.fillStyle = "#333"; ctx.font = "15px 'DejaVu Sans', sans-serif"; ctx.fillText(title, 12, 22);
  }

  // From the front: the player's own facing, following it, heights as they are.
  function drawFront(i) {
    const ctx = front, w = ctx.canvas.width, h = ctx.canvas.height, scale = h / 2.3;
    clear(ctx, "From the front");
    const root = data.players[i], q = root.slice(3);
    const facing = rotate(q, [0, 0, 1]), yaw = Math.atan2(facing[0], facing[2]);
    const cos = Math.cos(yaw), sin = Math.sin(yaw);
    function project(p) {
      const dx = p[0] - root[0] / 1000, dz = p[2] - root[2] / 1000;
      const x = cos * dx - sin * dz;  // across the player, its left at -x
      return [w / 2 - x * scale, h - 30 - p[1] * scale];
    }
    ctx.strokeStyle = "#bbb"; ctx.lineWidth = 1;
    ctx.beginPath(); ctx.moveTo(0, h - 30); ctx.lineTo(w, h - 30); ctx.stroke();
    drawBones(ctx, project, data.poses[i], "#1f6bbf");
  }

  // From the orbit camera: a perspective view of the recorded camera, with the ground's grid.
  function drawOrbit(i) {
    const ctx = orbit, w = ctx.canvas.width, h = ctx.canvas.height;
    clear(ctx, "From the orbit camera");
    const cam = data.cameras[i], pos = [cam[0] / 1000, cam[1] / 1000, cam[2] / 1000], inv = inverse(cam.slice(3));
    const focal = (h / 2) / Math.tan(data.fov * Math.PI / 360);
    function project(p) {
      const c = rotate(inv, [p[0] - pos[0], p[1] - pos[1], p[2] - pos[2]]);
      if (c[2] < 0.05) return null;
      return [w / 2 + focal * c[0] / c[2], h / 2 - focal * c[1] / c[2]];
    }
    const root = data.players[i], gx = Math.round(root[0] / 1000), gz = Math.round(root[2] / 1000);
    ctx.strokeStyle = "#d8d8de"; ctx.lineWidth = 1;
    for (let k = -4; k <= 4; ++k) {
      const lines = [[[gx + k, 0, gz - 4], [gx + k, 0, gz + 4]], [[gx - 4, 0, gz + k], [gx + 4, 0, gz + k]]];
      lines.forEach(function (l) {
        const a = project(l[0]), b = project(l[1]);
        if (!a || !b) return;
        ctx.beginPath(); ctx.moveTo(a[0], a[1]); ctx.lineTo(b[0], b[1]); ctx.stroke();
      });
    }
    drawBones(ctx, project, data.poses[i], "#d5541a");
  }

  let current = 0, playing = false, last = 0, carry = 0;
  function show(i) {
    current = Math.max(0, Math.min(count - 1, i | 0));
    slider.value = String(current);
    if (count === 0) return;
    drawFront(current);
    drawOrbit(current);
    const frame = data.frames[current];
    let step = "";
    data.marks.forEach(function (m) { if (m.frame <= frame) step = m.label; });
    status.textContent = "frame " + frame + "  " + (frame / (data.fps * data.stride)).toFixed(2) + " s  " + step;
  }
  function tick(now) {
    if (!playing) return;
    carry += (now - last) / 1000 * data.fps;
    last = now;
    const advance = Math.floor(carry);
    carry -= advance;
    if (advance > 0) show(current + advance >= count ? 0 : current + advance);
    requestAnimationFrame(tick);
  }
  function setPlaying(on) {
    playing = on;
    play.textContent = on ? "Pause" : "Play";
    if (on) { last = performance.now(); carry = 0; requestAnimationFrame(tick); }
  }
  play.addEventListener("click", function () { setPlaying(!playing); });
  slider.addEventListener("input", function () { setPlaying(false); show(Number(slider.value)); });

  const asked = /frame=(\d+)/.exec(location.hash);
  show(asked ? Number(asked[1]) : 0);
  setPlaying(!asked);
  document.body.dataset.replay = "ready";
})();
)";

}  // namespace

// Every three bytes become four characters of six bits each, and a shorter tail is padded with
// equals signs. Bytes 1, 2, 3 give "AQID"; an empty input gives an empty string.
std::string base64(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // The exact final length: 4 bytes need two groups, so 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Adding to i avoids subtracting from the unsigned size, which would wrap around for inputs
    // shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The cast to uint8_t comes first because char may be signed: a byte of 0xFF would
        // otherwise widen to all ones and overwrite its neighbours' bits.
        const uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
        out += kAlphabet[n & 63];
    }
    // One or two bytes are left here. "M" becomes "TQ==" and "Hi" becomes "SGk=", the missing low
    // bits counting as zero.
    if (const size_t rest = bytes.size() - i; rest > 0) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += rest == 2 ? kAlphabet[n >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

// Joins the parts in document order. The report and the picture texts are escaped on the way in,
// while the style and script constants go in as they are and so must not contain their own closing
// tags.
std::string replayPage(const DemoRecording& recording, const std::string& reportText,
                       const std::vector<Picture>& pictures) {
    std::string page;
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // The policy lets the page use only inline styles, inline scripts and data: images. A linked
    // file, web font or network request added later would be blocked unless the policy is widened
    // too.
    page += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src data:; "
            "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n";
    page += "<title>kelo demo: the customisation scene</title>\n<style>";
    page += kStyle;
    page += "</style>\n</head>\n<body>\n<header><h1>kelo demo: the customisation scene</h1></header>\n<main>\n";
    page += "<section>\n<h2>Replay</h2>\n<div class=\"views\">\n";
    // The script takes its scale from the canvas height. At 560 the front view has about 243
    // pixels per metre and its ground line at 530, so a point 1.8 m up lands near 92.
    page += "<div class=\"view\"><canvas id=\"front\" width=\"440\" height=\"560\"></canvas></div>\n";
    // With the same height and a field of view of 60 degrees, the orbit view's focal length is 280
    // / tan(30°), about 485 pixels.
    page += "<div class=\"view\"><canvas id=\"orbit\" width=\"720\" height=\"560\"></canvas></div>\n</div>\n";
    page += "<div class=\"controls\"><button id=\"play\" type=\"button\">Play</button>";
    // The maximum of 0 is a placeholder; the script sets it to the number of kept poses minus one.
    page += "<input id=\"frame\" type=\"range\" min=\"0\" max=\"0\" value=\"0\" aria-label=\"frame\">";
    page += "<span id=\"status\"></span></div>\n</section>\n";
    page += "<section>\n<h2>Report</h2>\n<pre>" + escapeHtml(reportText) + "</pre>\n</section>\n";
    page += "<section>\n<h2>Pictures</h2>\n";
    for (const Picture& p : pictures) {
        // The title stands in an attribute and in the caption, and escapeHtml covers both. Base64
        // text has no quotes or angle brackets and needs no escaping. Only the PNG is embedded;
        // the SVG is just named.
        page += "<figure><img alt=\"" + escapeHtml(p.title) + "\" src=\"data:image/png;base64," + base64(p.png) +
                "\"><figcaption>" + escapeHtml(p.title) + " (" + escapeHtml(p.name) + ".png, " +
                escapeHtml(p.name) + ".svg)</figcaption></figure>\n";
    }
    page += "</section>\n</main>\n";
    // Must come before the script below, which runs as soon as it is parsed and looks up this
    // element, the canvases and the controls. The JSON type keeps the browser from executing the
    // data.
    page += "<script id=\"replay-data\" type=\"application/json\">" + replayData(recording) + "</script>\n";
    page += "<script>";
    page += kScript;
    page += "</script>\n</body>\n</html>\n";
    return page;
}

}  // namespace kelo::demo
