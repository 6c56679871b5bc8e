// Proxies Resolve relinks: how large they are, what their check expects, and where they go.
// Resolve attaches a proxy made outside it only when it matches its clip: the file name, the
// frame rate and count, the start timecode and reel, and the audio tracks.
#pragma once

#include "plan.h"

#include <QJsonObject>
#include <QString>

namespace mezzanine {

// The folder beside the clips that holds their proxies, as Resolve looks for it.
inline const QString PROXY_FOLDER = QStringLiteral("Proxy");

// A proxy's frame: half or a quarter of the clip's width and height, even; where that is
// below the smallest frame the proxy's codec writes (`row`), the smallest of the clip's shape
// that is not.
struct ProxyFrame {
    int width = 0;
    int height = 0;
    bool enlarged = false;  // the codec's smallest frame, not the fraction asked for
};
std::optional<ProxyFrame> proxy_frame(int width, int height, ProxySize size, const TargetRow& row = proxy_row(Codec::Dnxhr));

// Plans the proxy of the clip `plan` writes, once the plan is whole (its range, rate and
// turn decided): the proxy follows the clip. The projection counts it.
void plan_proxy(const MediaProbe& probe, const QJsonObject& video, ProxySize size, ConversionPlan& plan);
// The run writes only the proxy (plan_proxy first): the projection is the proxy's.
void plan_proxy_only(ConversionPlan& plan);

// "{output_dir}/Proxy/{name}.mov", `name` being the file name of `named_after` without its
// extension: the clip, or a source Resolve reads as it is.
QString proxy_path(const QString& output_dir, const QString& named_after);

}  // namespace mezzanine
