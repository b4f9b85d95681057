// Renders each model file alone (and the socket, chip and arm together as
// they meet at the end of the landing) into PNG pictures, with the scene's
// lights, materials, sphere-mapped chrome and the pictures the program
// carries. A looking aid for the model data, not part
// of the demo: invite_model_preview <data folder> <output folder>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gl.h"
#include "platform/offscreen_gl.h"
#include "resources/builtin_pictures.h"
#include "timeline/timeline.h"
#include "timeline/trace_paths.h"
#include "timeline/trace_tables.h"
#include "png_writer.h"

namespace {

// A reading of the model files' subset, enough to look at them.
struct V {
    float x = 0, y = 0, z = 0;
};
V sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V add(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V crs(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float dt(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V unit(V a)
{
    const float l = std::sqrt(dt(a, a));
    return l > 0 ? V{a.x / l, a.y / l, a.z / l} : a;
}
struct Corner {
    int v = 0;
    float u = 0, t = 0;
    V n;
};
struct Surf {
    int mat = 0;
    std::vector<Corner> refs;
    V n;
};
struct Obj {
    V loc;
    std::string texture;
    std::vector<V> verts;
    std::vector<Surf> surfs;
    GLuint name = 0;
};
struct Mat {
    float c[4][3] = {};
    int shi = 0;
};
struct Mdl {
    std::vector<Mat> mats;
    std::vector<Obj> objs;
};

bool readModel(const std::string& path, Mdl& m)
{
    std::ifstream in(path);
    if (!in) return false;
    std::string line, word;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        if (line.rfind("MATERIAL", 0) == 0) {
            Mat mat;
            s >> word >> word;
            for (auto& c : mat.c) s >> word >> c[0] >> c[1] >> c[2];
            s >> word >> mat.shi;
            m.mats.push_back(mat);
        } else if (line.rfind("OBJECT poly", 0) == 0) {
            Obj o;
            while (std::getline(in, line) && line != "kids 0") {
                std::istringstream t(line);
                int n = 0;
                if (line.rfind("loc", 0) == 0) t >> word >> o.loc.x >> o.loc.y >> o.loc.z;
                if (line.rfind("texture", 0) == 0) o.texture = line.substr(9, line.size() - 10);
                if (line.rfind("numvert", 0) == 0) {
                    t >> word >> n;
                    for (int i = 0; i < n && std::getline(in, line); ++i) {
                        std::istringstream p(line);
                        V v;
                        p >> v.x >> v.y >> v.z;
                        o.verts.push_back(v);
                    }
                }
                if (line.rfind("numsurf", 0) == 0) {
                    t >> word >> n;
                    for (int i = 0; i < n; ++i) {
                        Surf sf;
                        while (std::getline(in, line)) {
                            std::istringstream p(line);
                            if (line.rfind("mat", 0) == 0) p >> word >> sf.mat;
                            if (line.rfind("refs", 0) == 0) {
                                int k = 0;
                                p >> word >> k;
                                for (int j = 0; j < k && std::getline(in, line); ++j) {
                                    std::istringstream q(line);
                                    Corner c;
                                    q >> c.v >> c.u >> c.t;
                                    sf.refs.push_back(c);
                                }
                                break;
                            }
                        }
                        o.surfs.push_back(sf);
                    }
                }
            }
            // Face normals from the first three corners, corners smoothed
            // with neighbours within 45 degrees, as the program prepares them.
            std::vector<std::vector<int>> at(o.verts.size());
            for (size_t i = 0; i < o.surfs.size(); ++i) {
                Surf& sf = o.surfs[i];
                sf.n = unit(crs(sub(o.verts[sf.refs[1].v], o.verts[sf.refs[0].v]),
                                sub(o.verts[sf.refs[2].v], o.verts[sf.refs[0].v])));
                for (const Corner& c : sf.refs) at[c.v].push_back(static_cast<int>(i));
            }
            const float limit = std::cos(3.14159265f / 4);
            for (size_t i = 0; i < o.surfs.size(); ++i) {
                for (Corner& c : o.surfs[i].refs) {
                    c.n = o.surfs[i].n;
                    for (int j : at[c.v])
                        if (j != static_cast<int>(i) && dt(o.surfs[j].n, o.surfs[i].n) >= limit)
                            c.n = add(c.n, o.surfs[j].n);
                    c.n = unit(c.n);
                }
            }
            m.objs.push_back(o);
        }
    }
    return true;
}

void drawModel(const Mdl& m, bool sphereAll, int sphereMat, GLuint override)
{
    for (const Obj& o : m.objs) {
        for (const Surf& s : o.surfs) {
            const Mat& mat = m.mats[static_cast<size_t>(s.mat)];
            GLenum which[4] = {GL_DIFFUSE, GL_AMBIENT, GL_EMISSION, GL_SPECULAR};
            for (int k = 0; k < 4; ++k) {
                const float c[4] = {mat.c[k][0], mat.c[k][1], mat.c[k][2], 1};
                glMaterialfv(GL_FRONT_AND_BACK, which[k], c);
            }
            glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, mat.shi);
            const bool sphere = sphereAll || s.mat == sphereMat;
            if (sphere) {
                glEnable(GL_TEXTURE_2D);
                glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
                glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
                glEnable(GL_TEXTURE_GEN_S);
                glEnable(GL_TEXTURE_GEN_T);
            }
            glBindTexture(GL_TEXTURE_2D, override ? override : o.name);
            glBegin(GL_TRIANGLE_FAN);
            for (const Corner& c : s.refs) {
                const V p = add(o.verts[static_cast<size_t>(c.v)], o.loc);
                glTexCoord2f(c.u, c.t);
                glNormal3f(c.n.x, c.n.y, c.n.z);
                glVertex3f(p.x, p.y, p.z);
            }
            glEnd();
            if (sphere) {
                glDisable(GL_TEXTURE_2D);
                glDisable(GL_TEXTURE_GEN_S);
                glDisable(GL_TEXTURE_GEN_T);
            }
        }
    }
}

GLuint texture(const uint32_t* p, int size)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 4, size, size, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return name;
}

bool save(const std::string& path)
{
    std::vector<uint8_t> px(512 * 256 * 3), flipped(px.size());
    glReadPixels(0, 0, 512, 256, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    for (int y = 0; y < 256; ++y)
        std::copy(px.begin() + (255 - y) * 512 * 3, px.begin() + (256 - y) * 512 * 3, flipped.begin() + y * 512 * 3);
    return writePng(path, 512, 256, flipped);
}

void begin(V eye, V target)
{
    glClearColor(0.16f, 0.22f, 0.24f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 4.0 / 3.0, 0.1, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float l0[4] = {0, 0, 1, 0}, white[4] = {1, 1, 1, 1}, l1[4] = {0, 1, -1, 0};
    glEnable(GL_NORMALIZE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, l0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glEnable(GL_LIGHT1);
    glLightfv(GL_LIGHT1, GL_POSITION, l1);
    glLightfv(GL_LIGHT1, GL_SPECULAR, white);
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0, 1, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <data folder> <output folder>\n", argv[0]);
        return 2;
    }
    const std::string data = argv[1], out = argv[2];
    OffscreenGl gl;
    if (!gl.open(512, 256)) {
        std::fprintf(stderr, "%s\n", gl.error());
        return 1;
    }
    Mdl arm, board, socket, spark, chip;
    if (!readModel(data + "/data1.dat", arm) || !readModel(data + "/data2.dat", board) ||
        !readModel(data + "/data3.dat", socket) || !readModel(data + "/data4.dat", spark) ||
        !readModel(data + "/data5.dat", chip)) {
        std::fprintf(stderr, "cannot read the model files in %s\n", data.c_str());
        return 1;
    }
    const GLuint ball = texture(mirrorBallPixels, mirrorBallColumns);
    const GLuint vig = texture(vignettePixels, vignetteColumns);
    const GLuint star = texture(starburstPixels, starburstColumns);
    for (Obj& o : arm.objs) o.name = o.texture == "arm.tga" ? vig : 0;
    for (Obj& o : spark.objs) o.name = o.texture == "starburst2.png.tga" ? star : 0;

    auto lit = [](Mdl& m, int sphereMat, GLuint tex, bool textured) {
        glEnable(GL_LIGHTING);
        if (textured) glEnable(GL_TEXTURE_2D);
        drawModel(m, false, sphereMat, tex);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
    };
    const float h = 2.4f;

    begin({8, 6, 11}, {0, 3.5f, 0});
    lit(arm, -1, 0, true);
    save(out + "/model1_grip.png");
    begin({30, 22, 46}, {-5, 20, 0});
    lit(arm, -1, 0, true);
    save(out + "/model1_whole.png");

    begin({5, 4.5f, 7}, {0, 0, 0});
    lit(socket, 1, ball, false);
    save(out + "/model3.png");

    begin({5, 4.5f, 7}, {0, 0.3f, 0});
    lit(chip, 3, ball, false);
    save(out + "/model5.png");

    begin({2.2f, 1.6f, 3.2f}, {0, 0, 0});
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    drawModel(spark, false, -1, 0);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    save(out + "/model4.png");

    auto drawBoard = [&]() {
        glPushMatrix();
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glTranslatef(-13.7f, 0, 9.5f);
        drawModel(board, true, -1, ball);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glPopMatrix();
    };
    begin({95, 110, 170}, {0, 0, 0});
    drawBoard();
    save(out + "/model2.png");

    // The end of the landing: the button pressed to 0.75 h and turned a
    // quarter, the chip set down on it at h, the arm above.
    begin({7, 6, 9}, {0, 1.8f, 0});
    drawBoard();
    glPushMatrix();
    glTranslatef(0, 0.75f * h - 0.5f * h, 0);
    glRotatef(-90, 0, 1, 0);
    lit(socket, 1, ball, false);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(0, h, 0);
    lit(chip, 3, ball, false);
    lit(arm, -1, 0, true);
    glPopMatrix();
    save(out + "/landing.png");

    // Moments of the choreography, posed by the timeline and drawn in the
    // frame's order (board, arm, button, chip) without sky and effects;
    // from 33.5 s one spark per path, halfway along it.
    const float extentX = 139.870f, extentZ = 209.238f;
    const IntPairTable points = tracePointTable();
    const IntGrid paths = tracePathGrid();
    const float shots[] = {4.6f, 5.5f, 7.3f, 9.2f, 13.5f, 16.0f, 20.6f, 22.6f, 27.0f, 30.0f, 33.2f, 40.0f};
    int shot = 0;
    for (float t : shots) {
        TimelineState st = evaluateTimeline(static_cast<int32_t>(t * 1000), h);
        begin({st.eye.x, st.eye.y, st.eye.z}, {st.target.x, st.target.y, st.target.z});
        if (st.showBoard) {
            drawBoard();
            glEnable(GL_TEXTURE_2D);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glDisable(GL_DEPTH_TEST);
            for (int p = 0; t > 33.5f && p < 8; ++p) {
                const Vec3 at = pointAtDistance(points, paths, p, 0.5f * pathLength(points, paths, p));
                glPushMatrix();
                glTranslatef(at.x / 1024 * extentX / 4 - 48.2f - 3.5f, 0, at.z / 1024 * extentZ / 4 - 8.5f - 8);
                drawModel(spark, false, -1, 0);
                glPopMatrix();
            }
            glEnable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
            glDisable(GL_TEXTURE_2D);
        }
        if (st.showModel1) {
            glPushMatrix();
            glTranslatef(st.model1Pos.x, st.model1Pos.y, st.model1Pos.z);
            glMultMatrixf(st.model1Turn);
            lit(arm, -1, 0, true);
            glPopMatrix();
        }
        if (st.showModel3) {
            const Vec3 pos = st.model3Follows ? st.model1Pos : st.model3Pos;
            glPushMatrix();
            glTranslatef(pos.x, pos.y - 0.5f * h, pos.z);
            glMultMatrixf(st.model3Follows ? st.model1Turn : st.model3Turn);
            lit(socket, 1, ball, false);
            glPopMatrix();
        }
        if (st.showModel5) {
            const Vec3 pos = st.model5Follows ? st.model1Pos : st.model5Pos;
            glPushMatrix();
            glTranslatef(pos.x, pos.y, pos.z);
            glMultMatrixf(st.model5Follows ? st.model1Turn : st.model5Turn);
            lit(chip, 3, ball, false);
            glPopMatrix();
        }
        char name[64];
        std::snprintf(name, sizeof name, "/scene_%02d.png", shot++);
        save(out + name);
    }
    return 0;
}
