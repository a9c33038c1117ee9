// Clouds Protean: a dawn sky of clouds that never hold their shape. The cloud masses are
// noise looked up through two layers of noise, each layer flowing on its own slow current,
// so they swell, fold and stream into one another; fluffy detail rides on top. One more
// lookup a step towards the sun gives the relief and the bright rims; colour follows the flow.
// The picture repeats every ten hours: each current swings a whole number of times in that.
// @period 36000
// It looks as it does at full size down to this render scale (bench/scale_quality.sh).
// @lowest-scale 0.4
#ifdef GL_ES
precision mediump float;
#endif

uniform float iTime;
uniform vec2 iMouse;
uniform vec2 center;
#ifdef GL_ES
varying lowp vec4 v_position;
#else
varying vec4 v_position;
#endif

// Value noise. The lattice hash is one square and one fract (sin() is slow on CPU
// rasterisers); corner ids stay exact integers so that neighbouring cells agree on them,
// and stay in the low thousands, where the square keeps its precision.
float noise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = p - i;
    f = f * f * (3.0 - 2.0 * f);
    vec4 q = ((i.x + i.y * 57.0) + vec4(0.0, 1.0, 57.0, 58.0)) * 0.0731 + 0.29;
    q = fract(q * q * 0.617);
    vec2 r = mix(q.xz, q.yw, f.x);
    return mix(r.x, r.y, f.y);
}

// Three smooth octaves: the currents that carry the cloud field.
float fbm3(vec2 p)
{
    return noise(p) * 0.57 + noise(p * 2.03 + vec2(1.7, 9.2)) * 0.29
         + noise(p * 4.07 + vec2(8.3, 2.8)) * 0.14;
}

// The shape of the masses: two octaves, looked up through the currents.
float masses(vec2 p)
{
    return noise(p) * 0.66 + noise(p * 2.03 + vec2(1.7, 9.2)) * 0.34;
}

const float PERIOD = 36000.0;

// A current that sways back and forth between 0 and 1, `swings` times in the period, easing
// to a stop at each turn; `phase` starts it mid-swing so nothing waits at a turn when the
// wallpaper is first selected. The currents swing at different whole counts, so their
// combination only comes round again after the whole period.
float sway(float swings, float phase)
{
    float x = abs(fract(iTime * (swings / PERIOD) + phase) * 2.0 - 1.0);
    return x * x * (3.0 - 2.0 * x);
}

void main()
{
    // Design points are always 320 high: height-normalised, no stretching, no division.
    vec2 uv = (v_position.xy - center) * (1.0 / 320.0);
    vec2 m = clamp((iMouse - center) * (1.0 / 320.0), vec2(-1.0), vec2(1.0));

    // The sun, low and to the right behind the clouds; the pointer moves it a little.
    vec2 sun = vec2(0.48, 0.10) + m * vec2(0.25, 0.12);
    vec2 toSun = sun - uv;
    float sd2 = dot(toSun, toSun);
    float glow = max(1.0 - sd2 * 2.0, 0.0);
    glow *= glow;
    float core = max(1.0 - sd2 * 90.0, 0.0);
    core *= core * core;

    // Dawn behind: rose and peach low down, a clear blue-violet above.
    float y = clamp(uv.y * 0.9 + 0.5, 0.0, 1.0);
    vec3 sky = mix(vec3(1.0, 0.70, 0.58), vec3(0.34, 0.42, 0.72), y);
    sky = mix(sky, vec3(0.16, 0.22, 0.48), y * y);
    sky += vec3(1.0, 0.78, 0.50) * (glow * 0.45 + core * 1.2);

    // Currents of a few thousandths of a cell a second: the folding multiplies every
    // movement, so this is enough to remake the sky over a few minutes, never in a hurry.
    // (Each way of a swing takes 2600 to 9000 s.)
    vec2 o1 = vec2(sway(4.0, 0.27), sway(3.0, 0.61)) * vec2(11.0, 8.0);
    vec2 o2 = vec2(sway(5.0, 0.38), sway(2.0, 0.83)) * vec2(-9.0, 10.0);
    vec2 o3 = vec2(sway(2.0, 0.19), sway(7.0, 0.71)) * vec2(16.0, -7.0);

    vec2 p = uv * vec2(2.0, 2.4) + vec2(20.0, 30.0);
    vec2 w1 = vec2(fbm3(p * 0.7 + o1), fbm3(p * 0.7 + o1 + vec2(5.2, 1.3)));
    vec2 q = p + (w1 - 0.5) * 1.6;
    vec2 w2 = vec2(fbm3(q + o2), fbm3(q + o2 + vec2(8.3, 2.8)));
    vec2 pf = p + (w2 - 0.5) * 1.8 + o3;
    float shape = masses(pf);
    // Fluffy detail is added in the unwarped frame (on its own slow current), so the edges
    // stay soft and torn instead of being smeared out by the folding.
    // The finest of these octaves hashes lattice ids near 37000, where the hash's square, as a
    // float, keeps steps of one half: its corners read 0 or 1/2, a coarse but real grain. An
    // octave finer still (ids near 75000) reads 0 at every corner, so there is none.
    vec2 pd = p * 5.3 + o1 * 1.7 + vec2(3.1, 6.6);
    float detail = noise(pd) * 0.48 + noise(pd * 2.07 + vec2(4.4, 1.9)) * 0.27
                 + noise(pd * 4.13 + vec2(7.7, 3.5)) * 0.16;
    float f = shape + (detail - 0.5) * 0.42;

    // Cloud body, a little thinner towards the bottom so the dawn shows below the masses.
    float body = clamp((f - 0.43 + uv.y * 0.10) * 8.0, 0.0, 1.0);
    body = body * body * (3.0 - 2.0 * body);

    // Relief: the masses a short step towards the sun. Where they thicken towards the sun
    // this point lies in their shade; where they thin, the face is lit.
    float ahead = masses(pf + toSun * (0.12 / (sqrt(sd2) + 0.05)));
    float lit = clamp(0.70 - (ahead - shape) * 3.8 - (f - 0.5) * 0.9, 0.0, 1.0);

    // Thick cores go violet-grey, lit faces rose-gold, and the flow picks the tint between
    // lavender and peach so colour travels with the clouds.
    float carry = clamp(length(w2 - w1) * 1.8, 0.0, 1.0);
    vec3 shadow = mix(vec3(0.40, 0.40, 0.68), vec3(0.58, 0.44, 0.64), carry);
    vec3 light = mix(vec3(1.05, 0.93, 0.84), vec3(1.05, 0.82, 0.68), carry);
    vec3 cloud = mix(shadow, light, lit * lit * (3.0 - 2.0 * lit));
    // Thin edges near the sun glow: the silver (here golden) lining. Right in front of the
    // sun even thick cloud is lit through, rather than a dark blot on its disc.
    cloud += vec3(1.0, 0.75, 0.45) * ((1.0 - body) * (glow * 1.3 + core) + core * 0.8);

    vec3 col = mix(sky, cloud, body * 0.98);

    // Dither against banding in the long gradients. (Design points step by 320/height per
    // pixel; these weights keep neighbours apart at any size, and reading them is cheaper
    // here than gl_FragCoord.)
    col += (fract(dot(v_position.xy, vec2(2.7548777, 1.5698403))) - 0.5) * (1.0 / 255.0);
    gl_FragColor = vec4(clamp(col, 0.0, 1.0), 1.0);
}
