// Colourful Bubbles: iridescent soap bubbles drifting up and to the right over a dark room.
//
// Cell layout as in every bubble wallpaper here: one bubble per cell, kept inside its cell,
// so a pixel reads one cell per layer and nothing is cut at cell borders. Columns drift at
// slightly different whole-number speeds (repeats per period) and the cell hash is exact
// and repeats every N rows, so time only enters as a phase in [0,1).
//
// The soap film's colour is one function of its optical thickness. Each layer only reports
// how bright its film is and how thick; the nearest film wins where bubbles overlap, and the
// interference colour is worked out once per pixel at the end. On llvmpipe, where every
// operation is paid at every pixel, that keeps three layers of film affordable.

#ifdef GL_ES
precision highp float;
#endif

uniform vec2 iResolution;
uniform float iTime;
uniform vec2 iMouse;
#ifdef GL_ES
varying lowp vec4 v_position;
#else
varying vec4 v_position;
#endif

// A smooth wave of period 1 with the shape of -sin(2 pi t), from two parabolas.
vec3 wave3(vec3 t)
{
    vec3 v = fract(t) * 2.0 - 1.0;
    return 4.0 * (v - v * abs(v));
}

// One layer; adds to film brightness (f.x), the film thickness seen (f.y, nearest wins) and
// white highlight (f.z). S: cell size in view units; kMin: speed of the slowest column in
// repeats of N rows per period (columns run kMin..kMin+3); K: hash weights (dyadic, the
// row weight a multiple of 1/N, so the hash is exact and repeats every N rows); empty:
// share of empty cells; rMin, rMax: radii in cells; edge: half the cell in pixels;
// film, gloss: strength of the film and highlight; sw: sway in cells; swirl: phase of the
// film's slow swirl.
void layer(vec2 uv, float ph, float S, float N, float kMin, vec2 K, float empty, float rMin,
           float rMax, float edge, float pad, float film, float fill, float gloss, float back, float sw,
           float stir, float swirl, inout vec3 f)
{
    vec2 p = uv * (1.0 / S);
    float cx = floor(p.x);
    float k = kMin + cx - 4.0 * floor(p.x * 0.25);
    float yc = p.y - (k * ph + cx * 0.381966) * N;
    float cy = floor(yc);
    float a = fract(cx * K.x + cy * K.y);
    float h = fract(a * (a * 211.37 + 97.13));

    // The centre keeps clear of the cell border by the largest radius, the sway and the soft
    // edge (which reaches at most 1/(4 edge) cells past the radius).
    float m = rMax + sw + pad;
    float ox = fract(a * 41.73);
    float t = fract((cy - yc) * 0.13 + ox) * 2.0 - 1.0;
    float sway = sw * 4.0 * (t - t * abs(t));
    vec2 v = vec2(p.x - cx - m - ox * (1.0 - 2.0 * m) - sway,
                  yc - cy - m - a * (1.0 - 2.0 * m));

    // Radius 1/ir: ir is linear in h over visible bubbles and steep over empty cells; the
    // chord rm bounds the radius from above and sets the edge width.
    float ir = max((empty - h) * 90000.0 + 1.0 / rMin,
                   1.0 / rMin - (h - empty) * ((1.0 / rMin - 1.0 / rMax) / (1.0 - empty)));
    float rm = max(rMin + (h - empty) * ((rMax - rMin) / (1.0 - empty)), rMin);
    vec2 n = v * ir;
    float q2 = dot(n, n);
    // (1 - q^2) r / 2 is the distance inside the rim near the edge: no sqrt needed.
    float cov = clamp((1.0 - q2) * (rm * edge) + 0.5, 0.0, 1.0);
    float qc = min(q2, 1.0);
    float q4 = qc * qc;

    // Film: reflects more towards the rim; thinner at the top where it drains, thinner
    // still towards the rim as the view grazes it, and stirred by a slow swirl.
    float sv = fract(n.x * 1.1 + n.y * 0.7 + q2 * 0.9 + swirl + h * 3.0) * 2.0 - 1.0;
    // Visible bubbles all have h above empty, so the tint comes from a scramble of h.
    float thick = fract(h * 7.31) * 1.3 + 0.3 - 0.22 * n.y - 0.30 * qc + stir * (sv - sv * abs(sv));
    // Window reflection up-left, lying along the rim, and a fainter one down-right.
    float hi = max(1.0 - (17.0 * q2 - 22.0 * n.x * n.y + 21.72 * n.x - 21.96 * n.y + 8.5188), 0.0);
    float lo = max(1.0 - 16.0 * (q2 - 1.12 * n.x + 1.12 * n.y + 0.6272), 0.0);

    f.x += film * cov * (fill + (1.0 - fill) * q4 * (0.4 + 0.6 * q4));
    f.y += (thick - f.y) * cov;
    f.z += cov * (gloss * (hi * hi + 0.25 * q4 * q4) + back * lo * lo);
}

void main()
{
    vec2 res = max(iResolution, vec2(1.0));
    float unit = min(res.x, res.y);
    vec2 uv = (gl_FragCoord.xy - 0.5 * res) * (1.0 / unit);
    // The whole field drifts a little to the right as it rises.
    vec2 dr = vec2(uv.x * 0.966 - uv.y * 0.259, uv.x * 0.259 + uv.y * 0.966);

    // A press or drag stirs the film near the pointer (design points, height 320).
    vec2 lp = (v_position.xy - iMouse) * (1.0 / 320.0);
    float lit = max(1.0 - dot(lp, lp) * 4.0, 0.0);
    lit *= lit;

    // Every motion repeats a whole number of times per 3000 s.
    float ph = fract(iTime * (1.0 / 3000.0));
    float px = unit * 0.5;

    vec3 f = vec3(0.0, 0.8, 0.0);
    layer(dr, ph, 0.09, 32.0, 8.0, vec2(0.710693359375, 0.40625), 0.70, 0.27, 0.27,
          min(0.09 * px, 2.2), 0.114, 0.13, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, f);
    layer(dr, ph, 0.17, 16.0, 13.0, vec2(0.585693359375, 0.3125), 0.72, 0.18, 0.36,
          min(0.17 * px, 12.0), 0.021, 0.75, 0.16, 0.55, 0.0, 0.0, 0.0, 0.0, f);
    layer(dr, ph, 0.30, 16.0, 11.0, vec2(0.835693359375, 0.6875), 0.78, 0.20, 0.38,
          0.30 * px, 0.01, 1.0, 0.16, 1.0, 0.35, 0.04, 0.30, ph * 90.0, f);

    // Interference colour of the film: each channel goes round at its own rate with the
    // thickness (red slowest, blue fastest), as the wavelengths do.
    vec3 irid = 0.52 - 0.36 * wave3(vec3(1.0, 1.16, 1.34) * (f.y + 0.3 * lit) + vec3(0.0, 0.12, 0.3));

    // The room: near black with a soft violet glow behind.
    vec2 g = uv - vec2(0.25, 0.2);
    float wl = max(1.0 - dot(g, g) * 0.6, 0.0);
    vec3 room = vec3(0.014, 0.010, 0.022) + vec3(0.075, 0.045, 0.13) * (wl * wl);

    float d = (fract(dot(gl_FragCoord.xy, vec2(0.7548777, 0.5698403))) - 0.5) * (1.0 / 255.0);
    vec3 col = room + irid * (f.x * (1.0 + 0.5 * lit)) + vec3(f.z + d);
    gl_FragColor = vec4(col, 1.0);
}
