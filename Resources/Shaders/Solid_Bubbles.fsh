// Solid Bubbles: soft teal bubbles rising slowly through deep water, one hue throughout.
//
// Each depth layer is a grid of cells holding at most one bubble, sized and placed so that
// the bubble (with its sway and soft edge) never leaves its cell: a pixel looks at its own
// cell only, so there are no seams and no loop over bubbles. Columns rise at slightly
// different whole-number speeds (rows per period), each with its own offset, and the cell
// hash repeats every N rows, so when the phase wraps the picture is unchanged: time is
// reduced to a phase in [0,1) before it reaches any coordinate.
//
// Cost notes for llvmpipe (what a desktop without a GPU driver draws with): both sides of
// every branch run, so there are none; sqrt, sin, exp and division are slow there and are
// avoided; and long chains of dependent operations cost more than independent work, so the
// layers do not depend on each other and little waits for them at the end. Light is summed
// as one brightness value and turned into colour once.
//
// Time: the picture repeats every 2400 s, and the wallpaper hands the shader its clock modulo
// that, so iTime stays below 2400 and keeps its fine steps however long it runs.
// @period 2400
// It looks as it does at full size down to this render scale (bench/scale_quality.sh).
// @lowest-scale 0.4

#ifdef GL_ES
precision highp float;
#endif

uniform vec2 iResolution;
uniform float iTime;
uniform vec2 iMouse;

// Brightness one layer adds.
// ph: phase of the period. S: cell size in view units. N: rows before the hash repeats.
// Column c rises (kMin + c mod 4) * N rows per period, from an offset of its own.
// K: hash weights; dyadic, with the row weight a multiple of 1/N, so the hash is exact and
// repeats every N rows. empty: share of empty cells. rMin, rMax: radii in cells.
// edge: cells per two edge widths (the edge width is 1 px, or wider for out-of-focus layers).
// pad: 1 / (4 edge) at the smallest edge the layer gets from 480x320 up; the soft edge reaches
// at most that far past the radius. w: weights of fill, rim, highlight. sw: sideways sway in
// cells. sharp: 0 soft (out of focus) to 1 crisp rim.
float layer(vec2 uv, float ph, float S, float N, float kMin, vec2 K, float empty,
            float rMin, float rMax, float edge, float pad, vec3 w, float sw, float sharp)
{
    vec2 p = uv * (1.0 / S);
    float cx = floor(p.x);
    float k = kMin + cx - 4.0 * floor(p.x * 0.25);
    float rise = (k * ph + cx * 0.381966) * N;
    float yc = p.y - rise;
    float cy = floor(yc);
    float a = fract(cx * K.x + cy * K.y);
    float h = fract(a * (a * 211.37 + 97.13));

    // Placement: the centre stays far enough from the cell border for this bubble's radius
    // (rm bounds it, see below), its sway and its soft edge; small bubbles roam more of the cell.
    float rm = max(rMin + (h - empty) * ((rMax - rMin) / (1.0 - empty)), rMin);
    float m = rm + sw + pad;
    // From h, not a: a steps by a fixed amount from row to row, which would line bubbles up.
    float ox = fract(h * 41.73);
    // The sway follows the cell's height on screen, cy + rise, so it plays out as the bubble
    // rises and stays continuous when the phase wraps.
    float t = fract((cy + rise) * 0.6 + cx * 0.29) * 2.0 - 1.0;
    // Layer parameters are constants, so the unused parts fold away for each layer.
    float sway = sw > 0.0 ? sw * 4.0 * (t - t * abs(t)) : 0.0;
    vec2 v = vec2(p.x - cx - m - ox * (1.0 - 2.0 * m) - sway,
                  yc - cy - m - a * (1.0 - 2.0 * m));

    // The radius is 1/ir with ir linear in h over the visible bubbles and steep over the
    // empty cells; rm, the chord, bounds it from above and sets the edge width.
    float ir = max((empty - h) * 90000.0 + 1.0 / rMin,
                   1.0 / rMin - (h - empty) * ((1.0 / rMin - 1.0 / rMax) / (1.0 - empty)));
    vec2 n = v * ir;
    float q2 = dot(n, n);
    // (1 - q^2) r / 2 is the distance inside the rim near the edge: no sqrt needed.
    float cov = clamp((1.0 - q2) * (rm * edge) + 0.5, 0.0, 1.0);
    float qc = min(q2, 1.0);
    float q4 = qc * qc;
    // An oval highlight up and to the left, where the light comes from, lying along the rim:
    // the quadratic 3 (ex + ey)^2 + 14 (ey - ex)^2 of e = n - (-0.38, 0.40), expanded so
    // that it reuses q2.
    float glint = w.z > 0.0 ? max(1.0 - (17.0 * q2 - 22.0 * n.x * n.y + 21.72 * n.x - 21.96 * n.y + 8.5188), 0.0) : 0.0;
    // The rim is brighter on the lit side.
    float side = 0.8 + 0.24 * n.y - 0.18 * n.x;
    return (w.x * (0.3 + qc) + w.y * side * q4 * (q4 * sharp + (1.0 - sharp)) + w.z * glint * glint) * cov;
}

void main()
{
    vec2 res = max(iResolution, vec2(1.0));
    float unit = min(res.x, res.y);
    vec2 uv = (gl_FragCoord.xy - 0.5 * res) * (1.0 / unit);

    // The pointer (design points, height 320) is a soft lamp in the water behind the bubbles.
    vec2 lp = gl_FragCoord.xy * (1.0 / res.y) - iMouse * (1.0 / 320.0);
    float lit = max(1.0 - dot(lp, lp) * 4.0, 0.0);
    lit *= lit;

    // Every column moves a whole number of repeats per 2400 s.
    float ph = fract(iTime * (1.0 / 2400.0));
    float px = unit * 0.5;

    // Far to near: smaller, softer, dimmer and slower behind; larger, crisper, faster in front.
    float light = layer(uv, ph, 0.085, 32.0, 8.0, vec2(0.710693359375, 0.40625), 0.52, 0.115, 0.28,
                        min(0.085 * px, 2.5), 0.1, vec3(0.04, 0.07, 0.0), 0.0, 0.0)
                + layer(uv, ph, 0.16, 16.0, 13.0, vec2(0.585693359375, 0.3125), 0.62, 0.105, 0.27,
                        min(0.16 * px, 10.0), 0.025, vec3(0.025, 0.34, 0.36), 0.0, 0.6)
                + layer(uv, ph, 0.29, 16.0, 12.0, vec2(0.835693359375, 0.6875), 0.66, 0.125, 0.28,
                        0.29 * px, 0.01, vec3(0.045, 0.68, 0.76), 0.05, 1.0);

    // Water: a wide soft light from the surface, above and left of centre.
    vec2 g = uv - vec2(-0.15, 0.9);
    float wl = max(1.0 - dot(g, g) * 0.33, 0.0);
    // Everything that does not need the bubbles is ready before they are, so only a few
    // operations wait for them.
    float L = light + (0.03 + 0.28 * wl * wl + 0.10 * lit);
    // About one 8-bit step of dither keeps the dark gradient from banding.
    float d = (fract(dot(gl_FragCoord.xy, vec2(0.7548777, 0.5698403))) - 0.5) * (1.0 / 255.0);
    vec3 col = L * L * vec3(0.5, 0.5, 0.35) + (L * vec3(0.06, 0.42, 0.62) + d);
    gl_FragColor = vec4(col, 1.0);
}
